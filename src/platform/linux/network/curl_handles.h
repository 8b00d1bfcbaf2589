#pragma once
// What the libcurl clients share: an owning easy handle and a response body with a size cap.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <curl/curl.h>

namespace vorlek::linux_platform {

struct CurlEasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyDeleter>;

/// Plain http(s) only, no redirects, the server's certificate and name checked. False when
/// libcurl refused one of them: the transfer must not go ahead then.
inline bool restrict_to_verified_http(CURL* h) {
  return curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
}

/// A response body collected up to `limit` bytes; a longer one stops the transfer (libcurl
/// reports a write error) and sets `too_large`.
struct BoundedBody {
  std::vector<uint8_t> bytes;
  size_t limit = 0;
  bool too_large = false;

  static size_t write(char* data, size_t size, size_t count, void* self) {
    auto* body = static_cast<BoundedBody*>(self);
    const size_t n = size * count;
    if (body->bytes.size() + n > body->limit) {
      body->too_large = true;
      return 0;
    }
    body->bytes.insert(body->bytes.end(), data, data + n);
    return n;
  }
};

}  // namespace vorlek::linux_platform
