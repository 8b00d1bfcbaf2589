/*
 * Finds a newer release on the update server and fetches its package. check_for_update downloads
 * the manifest, has parse_update_manifest turn it into an UpdateOffer and compares its version
 * with the running one. The offer then goes to download_verified_package, which checks the
 * package's own address and verifies the signature before handing out bytes. Nothing is kept
 * between calls, and a failure at one stage ends the call with an error.
 */
#include "core/updater.h"

#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "util/base64.h"
#include "util/minisign.h"

namespace vorlek {

namespace {

// Accepts text only when it is a whole int: "07", "" and "10x" fail, and so does a value too large
// for int. `out` may already hold 10 after "10x", so read it only when the result is true.
bool parse_number(std::string_view text, int& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// kManifestPath starts with a slash, so trailing ones are dropped here to avoid a doubled slash in
// the joined address.
std::string base_without_slash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

Result<SemVer> parse_semver(const std::string& text) {
  std::string_view rest(text);
  if (!rest.empty() && rest[0] == 'v') rest.remove_prefix(1);
  // Build metadata goes first because it may itself contain a dash: "1.2.3+a-b" is the release
  // 1.2.3, not a pre-release.
  const auto build = rest.find('+');
  if (build != std::string_view::npos) rest = rest.substr(0, build);
  SemVer v;
  // The pre-release is split off before the dots are counted, since it may contain dots:
  // "1.2.3-rc.1" leaves "1.2.3" and "rc.1".
  const auto dash = rest.find('-');
  if (dash != std::string_view::npos) {
    v.pre_release = std::string(rest.substr(dash + 1));
    rest = rest.substr(0, dash);
    if (v.pre_release.empty()) return err(fmt::format("versiya noto'g'ri: {}", text));
  }
  const auto dot1 = rest.find('.');
  const auto dot2 = dot1 == std::string_view::npos ? dot1 : rest.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || !parse_number(rest.substr(0, dot1), v.major) ||
      !parse_number(rest.substr(dot1 + 1, dot2 - dot1 - 1), v.minor) || !parse_number(rest.substr(dot2 + 1), v.patch))
    return err(fmt::format("versiya noto'g'ri: {}", text));
  return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  if (a.pre_release == b.pre_release) return 0;
  // With equal numbers a release outranks its pre-releases: 1.2.0 is newer than 1.2.0-rc.1.
  if (a.pre_release.empty()) return 1;
  if (b.pre_release.empty()) return -1;
  // Dot-separated identifiers: numbers compare as numbers and sort before words.
  std::string_view x(a.pre_release), y(b.pre_release);
  // Walks both lists in step until an identifier differs. "rc.2" against "rc.10": the words match,
  // then 2 < 10 gives -1, where a text comparison would put "10" first. "rc" against "rc.1" runs
  // out first and is older.
  while (!x.empty() || !y.empty()) {
    if (x.empty()) return -1;
    if (y.empty()) return 1;
    const auto xe = x.find('.'), ye = y.find('.');
    const std::string_view xi = x.substr(0, xe), yi = y.substr(0, ye);
    int xn = 0, yn = 0;
    const bool x_num = parse_number(xi, xn), y_num = parse_number(yi, yn);
    if (x_num && y_num && xn != yn) return xn < yn ? -1 : 1;
    if (x_num != y_num) return x_num ? -1 : 1;
    if (!x_num && xi != yi) return xi < yi ? -1 : 1;
    x = xe == std::string_view::npos ? std::string_view{} : x.substr(xe + 1);
    y = ye == std::string_view::npos ? std::string_view{} : y.substr(ye + 1);
  }
  return 0;
}

Status check_update_url(const std::string& url) {
  const std::string u = lower(url);
  if (u.rfind("https://", 0) == 0) return {};
  if (u.rfind("http://", 0) == 0) {
    // Only the part between the scheme and the first of "/?#" is the authority; without such a
    // character the count is huge and substr stops at the end.
    std::string host = u.substr(7, u.find_first_of("/?#", 7) - 7);
    // User information before "@" is not the host: "localhost@other" must be judged as "other".
    if (const auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    // The IPv6 loopback form is matched before the port is cut, because its own colons would end
    // the host too early.
    if (host.rfind("[::1]", 0) == 0) return {};
    host = host.substr(0, host.find(':'));
    if (host == "localhost" || host == "127.0.0.1") return {};
  }
  return err(fmt::format("faqat https manzil qabul qilinadi: {}", url));
}

Result<UpdateOffer> parse_update_manifest(const std::string& text) {
  // With exceptions switched off, malformed text yields a discarded value, which the next line
  // turns into an error.
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return err("manifest JSON emas");
  UpdateOffer offer;
  const auto version = j.find("version");
  if (version == j.end() || !version->is_string()) return err("manifestda versiya yo'q");
  offer.version = version->get<std::string>();
  // The version is validated here, which lets check_for_update dereference its own parse of it
  // without a test.
  if (auto st = parse_semver(offer.version); !st) return err(st.error());
  // Notes are optional: a missing or non-string value leaves them empty and does not fail the
  // manifest.
  if (const auto notes = j.find("notes"); notes != j.end() && notes->is_string()) offer.notes = notes->get<std::string>();
  const auto platforms = j.find("platforms");
  if (platforms == j.end() || !platforms->is_object() || !platforms->contains(kUpdatePlatform) ||
      !(*platforms)[kUpdatePlatform].is_object())
    return err(fmt::format("manifestda {} uchun paket yo'q", kUpdatePlatform));
  const auto& entry = (*platforms)[kUpdatePlatform];
  const auto url = entry.find("url");
  const auto signature = entry.find("signature");
  if (url == entry.end() || !url->is_string() || signature == entry.end() || !signature->is_string())
    return err(fmt::format("manifestda {} paketining manzili yoki imzosi yo'q", kUpdatePlatform));
  offer.url = url->get<std::string>();
  offer.signature = signature->get<std::string>();
  // The signature file's text, or that text in base64.
  if (offer.signature.rfind("untrusted comment:", 0) != 0) {
    // Base64 has neither spaces nor colons, so the prefix test cannot mistake one form for the
    // other.
    auto decoded = base64_decode(offer.signature);
    if (!decoded) return err("manifestdagi imzo buzilgan");
    offer.signature.assign(decoded->begin(), decoded->end());
  }
  return offer;
}

Result<std::optional<UpdateOffer>> check_for_update(Downloader& downloader, const UpdaterConfig& config,
                                                    const std::string& running_version) {
  if (config.base_url.empty()) return err("yangilanish serveri sozlanmagan");
  if (config.public_key.empty()) return err("yangilanish kaliti sozlanmagan");
  const std::string manifest_url = base_without_slash(config.base_url) + kManifestPath;
  if (auto st = check_update_url(manifest_url); !st) return err(st.error());
  auto body = downloader.fetch(manifest_url, kManifestMaxBytes, kManifestTimeout);
  if (!body) return err(fmt::format("manifest: {}", body.error()));
  auto offer = parse_update_manifest(std::string(body->begin(), body->end()));
  if (!offer) return err(offer.error());
  auto running = parse_semver(running_version);
  if (!running) return err(running.error());
  // The same or an older version is a success with an empty optional, so callers must tell "no
  // update" from an error.
  if (compare_semver(*parse_semver(offer->version), *running) <= 0) return std::optional<UpdateOffer>{};
  return std::optional<UpdateOffer>{std::move(*offer)};
}

Result<std::vector<uint8_t>> download_verified_package(Downloader& downloader, const UpdaterConfig& config,
                                                       const UpdateOffer& offer) {
  // The key is parsed before the download, so an unusable key fails without fetching up to 200
  // MiB.
  auto key = parse_minisign_public_key(config.public_key);
  if (!key) return err(key.error());
  // This address comes from the manifest, and the earlier check covered only the manifest's own
  // address.
  if (auto st = check_update_url(offer.url); !st) return err(st.error());
  auto package = downloader.fetch(offer.url, kPackageMaxBytes, kPackageTimeout);
  if (!package) return err(fmt::format("yuklab olish: {}", package.error()));
  if (auto verified = verify_minisign(*key, offer.signature, package->data(), package->size()); !verified)
    return err(fmt::format("paket imzosi: {}", verified.error()));
  return package;
}

}  // namespace vorlek
