/*
 * Sends a base64 picture to the configured server and returns the link found in its answer.
 * upload_image works in a fixed order: settings without the token, address check, token, picture
 * decoding, request, status, body. Each failure returns at once with its own text, so nothing
 * leaves the machine until address, token and picture have all passed. parse_answer then vets the
 * body, and only a link it accepts reaches the clipboard.
 */
#include "outputs/upload.h"

#include <fmt/format.h>

#include "core/settings.h"
#include "outputs/upload_address.h"
#include "platform/clipboard.h"
#include "platform/http_client.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/http_reason.h"
#include "util/picture_limits.h"
#include "util/text.h"

namespace vorlek {

namespace {

std::string trim_base_url(const std::string& url) {
  // Trailing slashes go because "/upload" is appended later: "host//" becomes "host", giving
  // "host/upload". A setting of only slashes ends up empty and is reported as not configured.
  std::string base = trim_white_space(url);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Only the text is folded to lower case, so the prefix must already be given in lower case.
bool starts_with_ignoring_case(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

/// The link goes to the clipboard and is shown on the page: only a plain web link is taken, so a
/// server cannot hand out a "javascript:" or "file:" link, or text that spans several lines.
bool is_web_link(const std::string& url) {
  size_t scheme = 0;
  if (starts_with_ignoring_case(url, "https://")) scheme = 8;
  else if (starts_with_ignoring_case(url, "http://")) scheme = 7;
  if (scheme == 0 || url.size() == scheme) return false;
  // The unsigned type matters: as a signed char, a UTF-8 byte above 0x7f would be negative and
  // count as a control character.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

Result<UploadResult> parse_answer(const std::vector<uint8_t>& body) {
  nlohmann::json answer;
  try {
    answer = nlohmann::json::parse(body.begin(), body.end());
  } catch (const nlohmann::json::exception& e) {
    return err(fmt::format("the answer is not JSON: {}", e.what()));
  }
  if (!answer.is_object()) return err("the answer is not a JSON object");
  UploadResult result;
  // Both fields are required, and url is checked first, so an answer lacking both is reported as
  // missing `url`. Other fields in the object are ignored.
  for (auto [key, out] : {std::pair{"url", &result.url}, std::pair{"slug", &result.slug}}) {
    const auto it = answer.find(key);
    if (it == answer.end()) return err(fmt::format("missing field `{}`", key));
    if (!it->is_string()) return err(fmt::format("field `{}` is not a string", key));
    *out = it->get<std::string>();
  }
  if (!is_web_link(result.url)) return err("field `url` is not an http(s) link");
  return result;
}

}  // namespace

Result<UploadResult> upload_image(App& app, const std::string& png_b64) {
  // The keyring is asked only once the address is known to be fit for the token.
  Settings settings = load_settings(app, TokenLookup::Skip);
  const std::string base = trim_base_url(settings.server_url);
  if (base.empty()) return err("Server URL sozlanmagan (Sozlamalar → Cloud-link)");
  if (!upload_address_keeps_token_private(base)) return err(kUploadNeedsHttps);
  fill_server_token(app, settings);
  const std::string token = trim_white_space(settings.server_token);
  if (token.empty()) return err("Server token sozlanmagan (Sozlamalar → Cloud-link)");
  auto png = decode_picture_payload(png_b64);
  if (!png) return err(png.error());

  FilePart part{"file", "vorlek.png", "image/png", std::move(*png)};
  if (!app.http) return err("http klient: no HTTP client on this system");
  auto client = app.http->make_client(kUploadTimeout);
  if (!client) return err("http klient: " + client.error());
  auto response = (*client)->post_file(base + "/upload", token, part);
  if (!response) return err("yuklash so'rovi: " + response.error());

  // Any status counts as an answer for the client, so refusals are sorted out here. If the body of
  // a refusal could not be read, the text stays empty and the status is still reported.
  if (response->status < 200 || response->status > 299) {
    std::string text;
    if (response->body) {
      const auto& bytes = *response->body;
      text = lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    return err(fmt::format("server {}: {}", http_status_text(response->status), text));
  }
  // A success status may arrive and the body still fail to be read; without the link the upload
  // counts as failed.
  if (!response->body) return err("javob o'qish: " + response->body.error());
  auto result = parse_answer(*response->body);
  if (!result) return err("javob o'qish: " + result.error());

  if (app.clipboard) (void)app.clipboard->set_text(result->url);  // the link is returned either way
  return result;
}

nlohmann::ordered_json upload_result_json(const UploadResult& result) {
  nlohmann::ordered_json j;
  j["url"] = result.url;
  j["slug"] = result.slug;
  return j;
}

}  // namespace vorlek
