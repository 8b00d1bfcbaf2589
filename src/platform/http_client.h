#pragma once
// An HTTP client for the upload: one POST of a multipart form with a single file part and a
// bearer token. Each upload makes its own client, so uploads running at once share nothing.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/result.h"

namespace vorlek {

struct FilePart {
  std::string name;          // the form field's name
  std::string file_name;
  std::string content_type;
  std::vector<uint8_t> bytes;
};

struct HttpResponse {
  long status = 0;
  /// The whole body, or why it could not be read after the status arrived.
  Result<std::vector<uint8_t>> body = std::vector<uint8_t>{};
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  /// POSTs `part` as multipart/form-data to `url` with "Authorization: Bearer <token>".
  /// Fails when no answer arrives (connection, TLS, time limit); any status is an answer.
  virtual Result<HttpResponse> post_file(const std::string& url, const std::string& bearer_token,
                                         const FilePart& part) = 0;
};

class HttpService {
 public:
  virtual ~HttpService() = default;
  /// A client whose requests end with an error after `timeout`.
  virtual Result<std::unique_ptr<HttpClient>> make_client(std::chrono::milliseconds timeout) = 0;
};

}  // namespace vorlek

namespace vorlek {

/// Fetches one resource whole (the updater's manifest and packages).
class Downloader {
 public:
  virtual ~Downloader() = default;
  /// GET `url`; fails on a non-2xx status, a body over `max_bytes`, or no complete answer
  /// within `timeout`. Redirects are not followed.
  virtual Result<std::vector<uint8_t>> fetch(const std::string& url, size_t max_bytes,
                                             std::chrono::milliseconds timeout) = 0;
};

}  // namespace vorlek
