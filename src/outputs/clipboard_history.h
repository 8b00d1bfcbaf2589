#pragma once
// Clipboard copy and history saving, and the folders they use.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app.h"
#include "platform/screen.h"
#include "util/result.h"

namespace vorlek {

Status copy_png(App& app, const std::string& png_b64);
/// Answers the written file's path as text.
Result<std::string> save_to_history(App& app, const std::string& png_b64);

Result<std::filesystem::path> ensure_save_dir(const App& app);
std::filesystem::path cache_dir(const App& app);
std::filesystem::path history_file_path(const std::filesystem::path& dir, uint64_t millis);
/// Writes `bytes` as a new history file "vorlek-{ms}.png"; a name already taken (two saves in
/// one millisecond) moves on to the next number instead of replacing the earlier file.
Result<std::filesystem::path> write_history_file(const std::filesystem::path& dir, const std::vector<uint8_t>& bytes);

/// Decodes PNG (fast path) or any format the platform decoder knows.
Result<RgbaImage> decode_image(const App& app, const std::vector<uint8_t>& bytes);
/// Puts an RGBA picture on the clipboard (encoded once as PNG).
Status put_image_on_clipboard(App& app, const RgbaImage& image);
/// A copy the user waits for: `picture` encoded once, on the clipboard first, then written as a
/// new history file and announced. Answers the history file's path as text.
Result<std::string> copy_and_keep(App& app, const RgbaImage& picture);

}  // namespace vorlek
