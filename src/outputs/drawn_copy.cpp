/*
 * Composes what the page drew onto a picture the core can produce itself, then copies and saves
 * the result. The two entry points differ in where the picture comes from: the file named by the
 * editor store, or a crop of a capture. Both move it into copy_with_drawing, which blends the
 * layer in place with draw_over and ends in copy_and_keep. An error in an earlier step returns
 * before copy_and_keep runs.
 */
#include "outputs/drawn_copy.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "capture/region_copy.h"
#include "outputs/clipboard_history.h"
#include "util/files.h"
#include "util/picture_limits.h"
#include "util/png_codec.h"

namespace vorlek {

void draw_over(RgbaImage& picture, const RgbaImage& layer, int64_t x, int64_t y) {
  // Clipping is done in 64 bits, so negative offsets stay exact. A layer 10 wide at x = -3 gives
  // left 0 and right 7, and reading starts at its column 3.
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(x + layer.width, picture.width);
  const int64_t bottom = std::min<int64_t>(y + layer.height, picture.height);
  for (int64_t py = top; py < bottom; ++py) {
    uint8_t* dst = picture.pixels.data() + (size_t(py) * picture.width + size_t(left)) * 4;
    const uint8_t* src = layer.pixels.data() + (size_t(py - y) * layer.width + size_t(left - x)) * 4;
    for (int64_t px = left; px < right; ++px, dst += 4, src += 4) {
      const uint32_t a = src[3];
      // Past this test a is at least 1, which keeps the divisor out_a255 above zero.
      if (a == 0) continue;
      if (a == 255) {
        std::copy(src, src + 4, dst);
        continue;
      }
      // out = src·a + dst·da·(1 − a), over out_a = a + da·(1 − a); all in 0..255 units.
      const uint32_t da = dst[3];
      // Weights stay scaled by 255 so that each channel is divided once. With a = 128 over da =
      // 255, dst_weight is 32385 and out_a255 is 65025; a colour of 200 over 100 then gives 150.
      const uint32_t dst_weight = da * (255 - a);  // ×255
      const uint32_t out_a255 = a * 255 + dst_weight;  // ×255
      for (int c = 0; c < 3; ++c)
        dst[c] = static_cast<uint8_t>((src[c] * a * 255 + dst[c] * dst_weight + out_a255 / 2) / out_a255);
      dst[3] = static_cast<uint8_t>((out_a255 + 127) / 255);
    }
  }
}

namespace {

/// The picture with the drawing on top, copied and kept like any copy.
Result<std::string> copy_with_drawing(App& app, RgbaImage picture, const DrawnLayer& drawn) {
  if (!drawn.png_b64.empty()) {
    auto bytes = decode_picture_payload(drawn.png_b64);
    if (!bytes) return err(bytes.error());
    // The layer has to be PNG; the platform decoder is not tried here.
    auto layer = decode_png_rgba(*bytes);
    if (!layer) return err(fmt::format("rasm o'qish: {}", layer.error()));
    draw_over(picture, *layer, drawn.x, drawn.y);
  }
  return copy_and_keep(app, picture);
}

}  // namespace

Result<std::string> copy_editor_drawing(App& app, const DrawnLayer& drawn) {
  const auto path = app.editor_store.get();
  if (!path) return err("muharrir rasmi o'rnatilmagan");
  auto bytes = read_file_bytes(*path, kMaxPictureBytes);
  if (!bytes) return err(fmt::format("o'qish: {}", bytes.error()));
  auto picture = decode_image(app, *bytes);
  if (!picture) return err(fmt::format("rasm o'qish: {}", picture.error()));
  return copy_with_drawing(app, std::move(picture.value()), drawn);
}

Result<std::string> copy_capture_drawing(App& app, const std::string& label, uint32_t x, uint32_t y, uint32_t width,
                                         uint32_t height, const DrawnLayer& drawn) {
  auto crop = crop_capture_region(app, label, x, y, width, height);
  if (!crop) return err(crop.error());
  return copy_with_drawing(app, std::move(crop.value()), drawn);
}

}  // namespace vorlek
