#pragma once
#include "platform/http_client.h"

namespace vorlek::linux_platform {

/// GET through libcurl: http and https only, no redirects, TLS peers and host names verified,
/// the body capped while it arrives. Each fetch has its own handle (fetches may run at once).
class CurlDownloader : public Downloader {
 public:
  Result<std::vector<uint8_t>> fetch(const std::string& url, size_t max_bytes,
                                     std::chrono::milliseconds timeout) override;
};

}  // namespace vorlek::linux_platform
