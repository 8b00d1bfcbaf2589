/*
 * Tests the updater from version comparison to the verified download. Network access is replaced
 * by FakeDownloader, while the signatures are real: the last test calls the minisign program to
 * create two key pairs and sign a package. The steps follow an update: the manifest yields a
 * version, an address and a signature, check_for_update turns it into an offer only if the version
 * is newer, and download_verified_package releases the bytes only if they match a signature made
 * with the configured key.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "core/updater.h"

using namespace vorlek;
namespace fs = std::filesystem;

namespace {

// Serves the body registered for a URL and answers 404 for anything else. The URL and the limit
// are recorded before the lookup, so failed fetches count too; max_bytes is recorded but not
// applied to the body.
struct FakeDownloader : Downloader {
  std::map<std::string, std::string> files;
  std::vector<std::string> fetched;
  std::vector<size_t> limits;
  Result<std::vector<uint8_t>> fetch(const std::string& url, size_t max_bytes, std::chrono::milliseconds) override {
    fetched.push_back(url);
    limits.push_back(max_bytes);
    auto it = files.find(url);
    if (it == files.end()) return err("404");
    return std::vector<uint8_t>(it->second.begin(), it->second.end());
  }
};

// Both arguments are pasted into the JSON unescaped, so a line break has to be passed as a
// backslash and an n, which the JSON parser then turns into the real character.
std::string manifest(const std::string& version, const std::string& signature = "c2ln") {
  return R"({"version":")" + version + R"(","notes":"n","platforms":{"linux-x86_64":{"url":"https://u.example/p.tar.gz","signature":")" +
         signature + R"("}}})";
}

}  // namespace

// Numbers compare as numbers, so 1.10.0 is above 1.9.9 and alpha.10 above alpha.2; a prerelease
// sorts below its release, and text after a plus sign does not count. Each pair is also compared
// the other way round and must give the opposite sign.
TEST(SemVer, ComparesAsSemanticVersions) {
  const struct {
    const char *a, *b;
    int order;
  } cases[] = {
      {"1.2.3", "1.2.3", 0},     {"1.2.3", "1.2.4", -1},      {"1.10.0", "1.9.9", 1},
      {"2.0.0", "10.0.0", -1},   {"1.0.0-rc.1", "1.0.0", -1}, {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.2", "1.0.0-alpha.10", -1}, {"1.0.0-1", "1.0.0-alpha", -1}, {"v1.2.3", "1.2.3+build.5", 0},
  };
  for (const auto& c : cases) {
    auto a = parse_semver(c.a), b = parse_semver(c.b);
    ASSERT_TRUE(a.ok() && b.ok()) << c.a << " " << c.b;
    EXPECT_EQ(compare_semver(*a, *b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_semver(*b, *a), -c.order) << c.b << " vs " << c.a;
  }
  for (const char* bad : {"", "1", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1..3", "1.2.3.4"})
    EXPECT_FALSE(parse_semver(bad).ok()) << bad;
}

TEST(UpdateUrl, HttpsOnlyExceptThisMachine) {
  for (const char* ok : {"https://u.example/vorlek/latest.json", "http://127.0.0.1:8123/x", "http://localhost/x",
                         "http://[::1]:80/x"})
    EXPECT_TRUE(check_update_url(ok).ok()) << ok;
  for (const char* bad : {"http://u.example/x", "http://localhost.evil.example/x", "http://127.0.0.1.evil.example/",
                          "ftp://127.0.0.1/x", "file:///etc/passwd", ""})
    EXPECT_FALSE(check_update_url(bad).ok()) << bad;
}

TEST(UpdateManifest, Parsing) {
  auto ok = parse_update_manifest(manifest("1.3.0", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKYQpiCmM="));
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->version, "1.3.0");
  EXPECT_EQ(ok->url, "https://u.example/p.tar.gz");
  // A base64 signature is returned decoded; the next check shows that the plain text form is
  // accepted as well.
  EXPECT_EQ(ok->signature.rfind("untrusted comment: x\n", 0), 0u);  // base64 of the signature file
  EXPECT_TRUE(parse_update_manifest(manifest("1.3.0", "untrusted comment: x\\na\\nb\\nc")).ok());
  const struct {
    std::string text, error;
  } refused[] = {
      {"not json", "manifest JSON emas"},
      {R"({"notes":"x"})", "manifestda versiya yo'q"},
      {manifest("one"), "versiya noto'g'ri: one"},
      {R"({"version":"1.0.0","platforms":{"darwin-aarch64":{}}})", "manifestda linux-x86_64 uchun paket yo'q"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://x"}}})",
       "manifestda linux-x86_64 paketining manzili yoki imzosi yo'q"},
  };
  for (const auto& c : refused) {
    auto r = parse_update_manifest(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(UpdateCheck, AnswersFromTheManifest) {
  FakeDownloader d;
  const UpdaterConfig config{"http://127.0.0.1:9/", "RWQkey"};
  // The configured address ends in a slash, and the expected URL still has a single slash before
  // vorlek.
  const std::string url = "http://127.0.0.1:9/vorlek/latest.json";

  EXPECT_EQ(check_for_update(d, {"", "RWQkey"}, "1.0.0").error(), "yangilanish serveri sozlanmagan");
  EXPECT_EQ(check_for_update(d, {"http://u.example", "RWQkey"}, "1.0.0").error(),
            "faqat https manzil qabul qilinadi: http://u.example/vorlek/latest.json");
  EXPECT_EQ(check_for_update(d, config, "1.0.0").error(), "manifest: 404");
  // Only the third call reached the downloader: a missing or plain http address ends the check
  // before a fetch.
  EXPECT_TRUE(d.fetched.size() == 1 && d.fetched[0] == url && d.limits[0] == kManifestMaxBytes);

  for (const auto& [offered, running, newer] : std::vector<std::tuple<const char*, const char*, bool>>{
           {"1.0.1", "1.0.0", true}, {"1.0.0", "1.0.0", false}, {"0.9.9", "1.0.0", false}, {"1.0.0", "1.0.0-rc.1", true}}) {
    d.files[url] = manifest(offered);
    auto r = check_for_update(d, config, running);
    ASSERT_TRUE(r.ok()) << r.error();
    // An empty optional is a success that means no newer version. A release counts as newer than
    // its own rc.1.
    EXPECT_EQ(r->has_value(), newer) << offered << " vs " << running;
    if (newer) EXPECT_EQ((*r)->version, offered);
  }
}

TEST(UpdateDownload, OnlyASignatureOfTheBuiltInKeyLetsThePackageThrough) {
  // The process id keeps parallel test runs out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("vorlek-upd-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto sh = [](const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); };
  const auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // The -W option makes keys without a password, so minisign does not stop to ask for one.
  for (const char* who : {"ours", "theirs"})
    ASSERT_EQ(sh("cd '" + dir.string() + "' && minisign -G -W -f -p " + who + ".pub -s " + who + ".sec"), 0);
  const std::string package = "package bytes";
  std::ofstream(dir / "p.tar.gz", std::ios::binary) << package;
  ASSERT_EQ(sh("cd '" + dir.string() + "' && minisign -S -s ours.sec -m p.tar.gz -x ours.sig && minisign -S -s theirs.sec -m p.tar.gz -x theirs.sig"), 0);

  FakeDownloader d;
  const UpdaterConfig config{"https://u.example", read(dir / "ours.pub")};
  UpdateOffer offer{"1.1.0", "", "https://u.example/p.tar.gz", read(dir / "ours.sig")};
  d.files[offer.url] = package;
  auto ok = download_verified_package(d, config, offer);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(std::string(ok->begin(), ok->end()), package);
  EXPECT_EQ(d.limits.back(), kPackageMaxBytes);

  // Each row changes one thing against the accepted download: the signing key, the bytes or the
  // signature text. The error tells a foreign key, changed content and an unreadable signature
  // apart.
  const struct {
    const char* what;
    std::string served, signature, error;
  } refused[] = {
      {"another key", package, read(dir / "theirs.sig"), "paket imzosi: imzo boshqa kalit bilan qo'yilgan"},
      {"altered", package + "x", read(dir / "ours.sig"), "paket imzosi: imzo mos kelmadi"},
      {"truncated", package.substr(0, 5), read(dir / "ours.sig"), "paket imzosi: imzo mos kelmadi"},
      {"no signature", package, "", "paket imzosi: imzo fayli buzilgan"},
  };
  for (const auto& c : refused) {
    d.files[offer.url] = c.served;
    offer.signature = c.signature;
    auto r = download_verified_package(d, config, offer);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
  offer.url = "http://u.example/p.tar.gz";
  EXPECT_FALSE(download_verified_package(d, config, offer).ok());
  fs::remove_all(dir);
}
