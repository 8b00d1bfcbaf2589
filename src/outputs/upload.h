#pragma once
// Cloud-link: uploads a picture to the user's own server and puts the returned link on the
// clipboard.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app.h"
#include "util/result.h"

namespace vorlek {

struct UploadResult {
  std::string url;
  std::string slug;
};

inline constexpr std::chrono::seconds kUploadTimeout{30};

/// Reads the server settings, POSTs the decoded PNG to "<server_url>/upload" and answers the
/// server's link. Runs beside the command queue: it touches only the settings and the clipboard.
Result<UploadResult> upload_image(App& app, const std::string& png_b64);
nlohmann::ordered_json upload_result_json(const UploadResult& result);

}  // namespace vorlek
