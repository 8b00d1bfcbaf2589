#pragma once
// Text recognition: the text of a picture goes to the clipboard and back to the page. The
// engine and both models are built for each call and gone when it returns.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app.h"
#include "util/result.h"

namespace vorlek {

inline constexpr const char* kDetectionModelName = "text-detection";
inline constexpr const char* kRecognitionModelName = "text-recognition";

/// Where the model file `file_name` is: "resources/<file_name>" in the application's resource
/// directory when it is there, otherwise the build's model folder (not checked: a missing file
/// shows up when it is loaded).
std::filesystem::path ocr_model_path(const App& app, const std::string& file_name);

/// Recognises the text of a picture in any format the program decodes, trimmed at both ends.
/// The command and the command line share it; it touches neither the clipboard nor any state.
Result<std::string> recognise_picture_text(App& app, const std::vector<uint8_t>& picture);

/// The `ocr_region` command: decodes the PNG payload, recognises its text and, when there is
/// any, puts it on the clipboard (a clipboard failure does not fail the command).
Result<std::string> ocr_region(App& app, const std::string& png_b64);

/// 8-bit RGB of an RGBA picture: alpha dropped, colours kept as they are.
std::vector<uint8_t> rgb_of_rgba(const RgbaImage& image);

}  // namespace vorlek
