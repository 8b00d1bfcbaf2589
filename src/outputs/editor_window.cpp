/*
 * Keeps a single editor window and supplies its picture. The two sides meet in app.editor_store:
 * open_editor_window puts the path there and raises or creates the window, and get_editor_image
 * later takes the path back and loads the file. Loading by explicit path is separate, so history
 * reads share it.
 */
#include "outputs/editor_window.h"

#include <fmt/format.h>

#include "outputs/clipboard_history.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/picture_limits.h"

namespace vorlek {

Status open_editor_window(App& app, const std::string& path) {
  // Stored before the window is raised or created, so a page that asks for its picture at once
  // gets the new path.
  app.editor_store.set(path);
  if (app.shell->exists("editor")) {
    (void)app.shell->unminimize("editor");
    (void)app.shell->show("editor");
    (void)app.shell->focus("editor");
    app.emit_to("editor", "vorlek://editor-reload");
    return {};
  }
  WindowSpec props;
  props.label = "editor";
  props.title = "Vorlek — Muharrir";
  props.page = "editor.html";
  props.width = 1000;
  props.height = 720;
  props.min_width = 480;
  props.min_height = 360;
  if (auto st = app.shell->create_window(props); !st) return err(fmt::format("muharrir oyna: {}", st.error()));
  return {};
}

Result<EditorImage> load_editor_image(const App& app, const std::string& path) {
  // Any path may arrive here: only a regular file within the picture cap is read.
  auto bytes = read_file_bytes(path, kMaxPictureBytes);
  if (!bytes) return err(fmt::format("o'qish: {}", bytes.error()));
  // Only the size is kept, but a file that does not decode must still fail.
  auto decoded = decode_image(app, *bytes);
  if (!decoded) return err(fmt::format("rasm o'qish: {}", decoded.error()));
  EditorImage image;
  image.width = decoded->width;
  image.height = decoded->height;
  image.data_url = "data:image/png;base64,";
  // Base64 makes 4 characters from each started group of 3 bytes: 10 bytes need (10 + 2) / 3 * 4 =
  // 16. Reserving them up front spares regrowing a large string.
  image.data_url.reserve(image.data_url.size() + (bytes->size() + 2) / 3 * 4);
  base64_encode_append(bytes->data(), bytes->size(), image.data_url);
  return image;
}

Result<EditorImage> get_editor_image(App& app) {
  const auto path = app.editor_store.get();
  if (!path) return err("muharrir rasmi o'rnatilmagan");
  return load_editor_image(app, *path);
}

nlohmann::ordered_json editor_image_json(const EditorImage& image) {
  nlohmann::ordered_json j;
  j["data_url"] = image.data_url;
  j["width"] = image.width;
  j["height"] = image.height;
  return j;
}

}  // namespace vorlek
