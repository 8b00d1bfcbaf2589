/*
 * Downloads one URL into memory with a fresh libcurl handle, a size cap and a time limit, and
 * turns each kind of failure into an error text.
 */
#include "platform/linux/network/curl_downloader.h"

#include <memory>

#include <curl/curl.h>
#include <fmt/format.h>

#include "platform/linux/network/curl_handles.h"

namespace vorlek::linux_platform {

Result<std::vector<uint8_t>> CurlDownloader::fetch(const std::string& url, size_t max_bytes,
                                                   std::chrono::milliseconds timeout) {
  // curl_global_init ran when the upload service was made (it lives as long as the program).
  CurlEasyHandle easy(curl_easy_init());
  if (!easy) return err("libcurl ishga tushmadi");
  CURL* h = easy.get();
  // This comes before any other option, so a refused setting ends the fetch with nothing sent.
  if (!restrict_to_verified_http(h))
    return err("libcurl xavfsizlik sozlamasini qabul qilmadi");
  BoundedBody sink;
  sink.limit = max_bytes;
  char message[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &BoundedBody::write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, message);
  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Checked before the curl code: the aborted write also makes libcurl report an error, and its
  // text would hide the real cause.
  if (sink.too_large) return err(fmt::format("javob {} baytdan katta", max_bytes));
  // libcurl may leave the buffer empty, hence the generic text.
  if (code != CURLE_OK) return err(message[0] ? std::string(message) : std::string(curl_easy_strerror(code)));
  // Redirects are not followed, so a 302 ends here as an error too.
  if (status < 200 || status > 299) return err(fmt::format("server javobi HTTP {}", status));
  return std::move(sink.bytes);
}

}  // namespace vorlek::linux_platform
