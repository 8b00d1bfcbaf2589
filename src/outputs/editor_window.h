#pragma once
// The single editor window and the picture it shows.
#include <string>

#include <nlohmann/json.hpp>

#include "core/app.h"
#include "util/result.h"

namespace vorlek {

struct EditorImage {
  std::string data_url;
  uint32_t width = 0, height = 0;
};

Status open_editor_window(App& app, const std::string& path);
Result<EditorImage> get_editor_image(App& app);
/// Reads a picture file into an EditorImage: the file's own bytes in a PNG data URL, with the
/// decoded size.
Result<EditorImage> load_editor_image(const App& app, const std::string& path);
nlohmann::ordered_json editor_image_json(const EditorImage& image);

}  // namespace vorlek
