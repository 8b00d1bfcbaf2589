#include "outputs/clipboard_history.h"

#include <cerrno>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "core/settings.h"
#include "platform/clipboard.h"
#include "platform/image_decoder.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/picture_limits.h"
#include "util/png_codec.h"
#include "util/time.h"

namespace vorlek {

namespace fs = std::filesystem;

Result<RgbaImage> decode_image(const App& app, const std::vector<uint8_t>& bytes) {
  if (looks_like_png(bytes.data(), bytes.size()) || !app.image_decoder) return decode_png_rgba(bytes);
  return app.image_decoder->decode(bytes);
}

Status copy_png(App& app, const std::string& png_b64) {
  auto bytes = decode_picture_payload(png_b64);
  if (!bytes) return err(bytes.error());
  auto image = decode_image(app, *bytes);
  if (!image) return err(fmt::format("rasm o'qish: {}", image.error()));
  if (!app.clipboard) return err("clipboard: bufer xizmati yo'q");
  std::vector<uint8_t> png;
  if (looks_like_png(bytes->data(), bytes->size())) {
    png = std::move(bytes.value());  // already PNG: offered as is, never re-encoded
  } else {
    auto encoded = encode_png_rgba(*image);
    if (!encoded) return err(fmt::format("clipboard set: {}", encoded.error()));
    png = std::move(encoded.value());
  }
  if (auto st = app.clipboard->set_png(std::move(png), image->width, image->height); !st)
    return err(fmt::format("clipboard set: {}", st.error()));
  return {};
}

Status put_image_on_clipboard(App& app, const RgbaImage& image) {
  if (!app.clipboard) return err("no clipboard service");
  auto png = encode_png_rgba(image);
  if (!png) return err(png.error());
  return app.clipboard->set_png(std::move(png.value()), image.width, image.height);
}

namespace {

/// PNG bytes written as a new history file in the save folder, and the change announced.
Result<std::string> keep_in_history(App& app, const std::vector<uint8_t>& png) {
  auto dir = ensure_save_dir(app);
  if (!dir) return err(dir.error());
  auto path = write_history_file(*dir, png);
  if (!path) return err(fmt::format("saqlash: {}", path.error()));
  app.emit("vorlek://history-changed");
  return path_to_text(*path);
}

}  // namespace

Result<std::string> copy_and_keep(App& app, const RgbaImage& picture) {
  if (!app.clipboard) return err("clipboard: bufer xizmati yo'q");
  // The clipboard is taken while the PNG is encoded: a paste that asks at once (a program just
  // started, say) overlaps the encoding instead of waiting for all of it before it may ask.
  std::promise<Result<std::vector<uint8_t>>> encoding;
  const PendingPng png = encoding.get_future().share();
  std::thread encoder([&picture, &encoding] { encoding.set_value(encode_png_rgba(picture)); });
  const Status claimed = app.clipboard->claim_png(png, picture.width, picture.height);
  encoder.join();  // `picture` and `encoding` are only borrowed until here
  const auto& encoded = png.get();
  if (!encoded) return err(fmt::format("clipboard set: {}", encoded.error()));
  if (!claimed) return err(fmt::format("clipboard set: {}", claimed.error()));
  return keep_in_history(app, *encoded);
}

Result<fs::path> ensure_save_dir(const App& app) {
  const fs::path dir(load_settings(app, TokenLookup::Skip).save_dir);
  if (auto st = create_dirs(dir); !st) return err(fmt::format("papka yaratish ({}): {}", path_to_text(dir), st.error()));
  return dir;
}

fs::path cache_dir(const App& app) {
  const fs::path dir = app.paths.cache_dir ? *app.paths.cache_dir : fs::temp_directory_path();
  (void)create_dirs(dir);
  return dir;
}

fs::path history_file_path(const fs::path& dir, uint64_t millis) {
  return dir / fmt::format("vorlek-{}.png", millis);
}

Result<fs::path> write_history_file(const fs::path& dir, const std::vector<uint8_t>& bytes) {
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  uint64_t millis = now_millis();
  for (int attempt = 0; attempt < 1000; ++attempt, ++millis) {
    const fs::path path = history_file_path(dir, millis);
    bool taken = false;
    // Claimed and written through one handle: the name never replaces an earlier save.
    auto st = write_new_file(path, data, &taken);
    if (taken) continue;
    if (!st) return err(st.error());
    return path;
  }
  return err(os_error(EEXIST));
}

Result<std::string> save_to_history(App& app, const std::string& png_b64) {
  auto bytes = decode_picture_payload(png_b64);
  if (!bytes) return err(bytes.error());
  return keep_in_history(app, *bytes);
}

}  // namespace vorlek
