#include "platform/linux/network/curl_downloader.h"

#include <memory>

#include <curl/curl.h>
#include <fmt/format.h>

namespace vorlek::linux_platform {

namespace {

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

struct Sink {
  std::vector<uint8_t> bytes;
  size_t limit = 0;
  bool too_large = false;
  static size_t write(char* data, size_t size, size_t count, void* self) {
    auto* sink = static_cast<Sink*>(self);
    const size_t n = size * count;
    if (sink->bytes.size() + n > sink->limit) {
      sink->too_large = true;
      return 0;  // stops the transfer with a write error
    }
    sink->bytes.insert(sink->bytes.end(), data, data + n);
    return n;
  }
};

}  // namespace

Result<std::vector<uint8_t>> CurlDownloader::fetch(const std::string& url, size_t max_bytes,
                                                   std::chrono::milliseconds timeout) {
  // curl_global_init ran when the upload service was made (it lives as long as the program).
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return err("libcurl ishga tushmadi");
  CURL* h = easy.get();
  if (curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) != CURLE_OK ||
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK)
    return err("libcurl xavfsizlik sozlamasini qabul qilmadi");
  Sink sink;
  sink.limit = max_bytes;
  char message[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Sink::write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, message);
  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (sink.too_large) return err(fmt::format("javob {} baytdan katta", max_bytes));
  if (code != CURLE_OK) return err(message[0] ? std::string(message) : std::string(curl_easy_strerror(code)));
  if (status < 200 || status > 299) return err(fmt::format("server javobi HTTP {}", status));
  return std::move(sink.bytes);
}

}  // namespace vorlek::linux_platform
