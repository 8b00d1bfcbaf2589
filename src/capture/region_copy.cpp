/*
 * Cuts a selected rectangle out of a frozen capture and hands the crop on to be copied and kept.
 * The overlay label leads to a record in app.capture_store, and the record leads to the picture,
 * either in memory or decoded from its scratch file. The rectangle is then clamped to the real
 * picture size.
 */
#include "capture/region_copy.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "outputs/clipboard_history.h"
#include "util/files.h"
#include "util/png_codec.h"

namespace vorlek {

namespace {

/// The record's picture while its overlay is open, else its scratch file decoded.
Result<std::shared_ptr<const RgbaImage>> frozen_picture(App& app, const MonitorCapture& record) {
  // Shares the pointer, so neither a decode nor a pixel copy is needed. It is empty after
  // close_overlays has run.
  if (record.picture) return record.picture;
  auto bytes = read_file_bytes(record.png_path);
  if (!bytes) return err(fmt::format("rasm ochish: {}", bytes.error()));
  auto decoded = decode_image(app, *bytes);
  if (!decoded) return err(fmt::format("rasm ochish: {}", decoded.error()));
  return std::make_shared<const RgbaImage>(std::move(decoded.value()));
}

}  // namespace

Result<RgbaImage> crop_capture_region(App& app, const std::string& label, uint32_t x, uint32_t y, uint32_t width,
                                      uint32_t height) {
  if (width == 0 || height == 0) return err("bo'sh tanlov");
  const auto records = app.capture_store.get();
  auto it = records.find(label);
  if (it == records.end()) return err("holat topilmadi");
  auto picture = frozen_picture(app, it->second);
  if (!picture) return err(picture.error());
  // The local `picture` shares ownership, so the pixels stay valid during the crop even if the
  // overlays are closed meanwhile.
  const RgbaImage& full = **picture;
  // Without this check the `- 1` below would wrap around on an empty picture.
  if (full.width == 0 || full.height == 0) return err("bo'sh tanlov");
  // Since the origin is clamped first, at least one pixel remains. In a 1920-pixel-wide picture, x
  // = 1900 with width 100 gives 20 columns.
  const uint32_t cx = std::min(x, full.width - 1), cy = std::min(y, full.height - 1);
  const uint32_t cw = std::min(width, full.width - cx), ch = std::min(height, full.height - cy);
  return crop_rgba(full, cx, cy, cw, ch);
}

// Leaves the overlays open and the remembered last region unchanged, unlike finish_capture.
Result<std::string> copy_capture_region(App& app, const std::string& label, uint32_t x, uint32_t y, uint32_t width,
                                        uint32_t height) {
  auto crop = crop_capture_region(app, label, x, y, width, height);
  if (!crop) return err(crop.error());
  return copy_and_keep(app, *crop);
}

}  // namespace vorlek
