#include "platform/linux/network/curl_http_client.h"

#include <memory>

#include <curl/curl.h>

#include "platform/linux/network/curl_handles.h"

namespace vorlek::linux_platform {

namespace {

struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using MimeHandle = std::unique_ptr<curl_mime, MimeDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

bool has_control_characters(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

/// Adds a header line, keeping the list's owner in `list`.
bool append_header(HeaderList& list, const std::string& line) {
  curl_slist* longer = curl_slist_append(list.get(), line.c_str());
  if (!longer) return false;
  (void)list.release();  // the longer list now owns the old nodes
  list.reset(longer);
  return true;
}

class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient(CurlEasyHandle easy, std::chrono::milliseconds timeout, size_t max_body)
      : easy_(std::move(easy)), timeout_(timeout), max_body_(max_body) {}

  Result<HttpResponse> post_file(const std::string& url, const std::string& bearer_token,
                                 const FilePart& part) override {
    // A line break in the token would start a header of its own.
    if (has_control_characters(bearer_token)) return err("tokenda boshqaruv belgilari bor");
    CURL* h = easy_.get();
    curl_easy_reset(h);

    MimeHandle form(curl_mime_init(h));
    if (!form) return err("xotira yetmadi");
    curl_mimepart* field = curl_mime_addpart(form.get());
    if (!field || curl_mime_name(field, part.name.c_str()) != CURLE_OK ||
        curl_mime_filename(field, part.file_name.c_str()) != CURLE_OK ||
        curl_mime_type(field, part.content_type.c_str()) != CURLE_OK ||
        curl_mime_data(field, reinterpret_cast<const char*>(part.bytes.data()), part.bytes.size()) != CURLE_OK)
      return err("so'rov formasini tuzib bo'lmadi");

    HeaderList headers;
    // No "Expect: 100-continue": the whole form goes at once instead of waiting for a go-ahead
    // that simple servers never send.
    if (!append_header(headers, "Authorization: Bearer " + bearer_token) || !append_header(headers, "Expect:"))
      return err("xotira yetmadi");

    BoundedBody sink;
    sink.limit = max_body_;
    char message[CURL_ERROR_SIZE] = {0};
    // The safety settings must hold, or nothing is sent.
    if (!restrict_to_verified_http(h))
      return err("libcurl xavfsizlik sozlamasini qabul qilmadi");
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // the request runs on a worker thread
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
    curl_easy_setopt(h, CURLOPT_MIMEPOST, form.get());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &BoundedBody::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, message);

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The header list, form and error buffer die with this call: leave no pointers to them.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

    const std::string why = message[0] ? std::string(message) : std::string(curl_easy_strerror(code));
    if (code == CURLE_OK) return HttpResponse{status, std::move(sink.bytes)};
    if (status == 0) return err(why);  // no answer at all
    // The status arrived but the body did not come whole.
    HttpResponse response{status, std::vector<uint8_t>{}};
    response.body = err(sink.too_large ? "javob " + std::to_string(max_body_) + " baytdan katta" : why);
    return response;
  }

 private:
  CurlEasyHandle easy_;
  std::chrono::milliseconds timeout_;
  size_t max_body_;
};

}  // namespace

CurlHttpService::CurlHttpService(size_t max_body)
    : max_body_(max_body), initialised_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CurlHttpService::~CurlHttpService() {
  if (initialised_) curl_global_cleanup();
}

Result<std::unique_ptr<HttpClient>> CurlHttpService::make_client(std::chrono::milliseconds timeout) {
  if (!initialised_) return err("libcurl ishga tushmadi");
  CurlEasyHandle easy(curl_easy_init());
  if (!easy) return err("libcurl ulanish ochmadi");
  return std::unique_ptr<HttpClient>(std::make_unique<CurlHttpClient>(std::move(easy), timeout, max_body_));
}

}  // namespace vorlek::linux_platform
