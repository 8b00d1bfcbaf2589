/*
 * Maps a monitor's logical rectangle onto a picture of the whole desktop and crops it out. The
 * bounding box of the listed monitors is matched to the picture's size to find the pixels per
 * logical unit, then the monitor's edges are converted relative to the box's corner, which may lie
 * at negative coordinates.
 */
#include "platform/linux/wayland/monitor_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "util/png_codec.h"

namespace vorlek::wayland {

namespace {

struct Box {
  int64_t left, top, right, bottom;
};

Box bounding_box(const std::vector<MonitorInfo>& all) {
  // Inverted start values let the first monitor set the four edges. An empty list would leave them
  // inverted, so cut_monitor rejects it first.
  Box box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (const auto& m : all) {
    box.left = std::min<int64_t>(box.left, m.x);
    box.top = std::min<int64_t>(box.top, m.y);
    box.right = std::max<int64_t>(box.right, int64_t{m.x} + m.width);
    box.bottom = std::max<int64_t>(box.bottom, int64_t{m.y} + m.height);
  }
  return box;
}

// Clamping keeps a rounded edge inside the picture: 1707 at ratio 1.5 is 2560.5, rounds to 2561
// and is cut to a limit of 2560.
uint32_t to_pixels(int64_t logical, double ratio, uint32_t limit) {
  const double v = std::round(static_cast<double>(logical) * ratio);
  return static_cast<uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
}

}  // namespace

Result<RgbaImage> cut_monitor(const RgbaImage& desktop, const std::vector<MonitorInfo>& all,
                              const MonitorInfo& monitor) {
  if (all.empty()) return err("monitor topilmadi");
  const Box box = bounding_box(all);
  const int64_t box_width = box.right - box.left, box_height = box.bottom - box.top;
  if (box_width <= 0 || box_height <= 0 || desktop.width == 0 || desktop.height == 0) {
    return err(fmt::format("portal rasmi bo'sh yoki ekran o'lchami noma'lum ({}x{})", desktop.width, desktop.height));
  }
  const double ratio_x = static_cast<double>(desktop.width) / static_cast<double>(box_width);
  const double ratio_y = static_cast<double>(desktop.height) / static_cast<double>(box_height);
  // Both directions share one scale; anything else is a picture of another layout (the monitors
  // changed between listing and capture).
  if (std::abs(ratio_x - ratio_y) > 0.01 * std::max(ratio_x, ratio_y)) {
    return err(fmt::format("portal rasmi ({}x{}) ekranlar joylashuviga ({}x{}) mos emas", desktop.width,
                           desktop.height, box_width, box_height));
  }
  // Edges are rounded, not sizes, so neighbours that share a logical edge also share the pixel
  // edge, without a gap or overlap.
  const uint32_t left = to_pixels(int64_t{monitor.x} - box.left, ratio_x, desktop.width);
  const uint32_t top = to_pixels(int64_t{monitor.y} - box.top, ratio_y, desktop.height);
  const uint32_t right = to_pixels(int64_t{monitor.x} + monitor.width - box.left, ratio_x, desktop.width);
  const uint32_t bottom = to_pixels(int64_t{monitor.y} + monitor.height - box.top, ratio_y, desktop.height);
  // A monitor outside the box clamps to nothing. Stopping here also keeps the unsigned
  // subtractions below from wrapping.
  if (right <= left || bottom <= top) {
    return err(fmt::format("monitor {} portal rasmida yo'q", monitor.name));
  }
  RgbaImage part = crop_rgba(desktop, left, top, right - left, bottom - top);
  for (size_t i = 3; i < part.pixels.size(); i += 4) part.pixels[i] = 255;
  return part;
}

}  // namespace vorlek::wayland
