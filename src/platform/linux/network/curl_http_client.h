#pragma once
#include "platform/http_client.h"

namespace vorlek::linux_platform {

/// HTTP through libcurl. Only http and https are spoken, redirects are not followed (the token
/// goes to the configured server only), TLS peers and host names are always verified, and an
/// answer body larger than `max_body` bytes is refused instead of filling memory.
class CurlHttpService : public HttpService {
 public:
  explicit CurlHttpService(size_t max_body = 4 * 1024 * 1024);
  ~CurlHttpService() override;
  CurlHttpService(const CurlHttpService&) = delete;
  CurlHttpService& operator=(const CurlHttpService&) = delete;

  Result<std::unique_ptr<HttpClient>> make_client(std::chrono::milliseconds timeout) override;

 private:
  size_t max_body_;
  bool initialised_;
};

}  // namespace vorlek::linux_platform
