/*
 * Turns the monitors GDK lists into MonitorInfo records, pairing the logical rectangle GDK reports
 * with a pixel rectangle derived from its integer scale. Entries without a usable size are left
 * out, the rest are sorted, and a non-empty result has a primary monitor.
 */
#include "platform/linux/wayland/gdk_monitors.h"

#include <algorithm>
#include <tuple>

#include <gdk/gdk.h>

#include <fmt/format.h>

namespace vorlek::wayland {

Result<std::vector<MonitorInfo>> read_gdk_monitors(GdkDisplay* display) {
  if (!display) return err("GDK displeyi yo'q");
  std::vector<MonitorInfo> out;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    if (area.width <= 0 || area.height <= 0) continue;
    const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    MonitorInfo m;
    const char* model = gdk_monitor_get_model(monitor);
    // The index keeps two monitors of one model apart. It is GDK's index from before sorting, not
    // the place in the returned list.
    m.name = model && *model ? fmt::format("{}-{}", model, i) : fmt::format("monitor-{}", i);
    m.x = area.x;
    m.y = area.y;
    m.width = static_cast<uint32_t>(area.width);
    m.height = static_cast<uint32_t>(area.height);
    m.scale = static_cast<float>(scale);
    m.primary = gdk_monitor_is_primary(monitor);
    // Position and size are both scaled: x 1920, width 1920 and scale 2 give px 3840 and pwidth
    // 3840.
    m.px = area.x * scale;
    m.py = area.y * scale;
    m.pwidth = m.width * static_cast<uint32_t>(scale);
    m.pheight = m.height * static_cast<uint32_t>(scale);
    out.push_back(std::move(m));
  }
  std::sort(out.begin(), out.end(), [](const MonitorInfo& a, const MonitorInfo& b) {
    return std::tie(a.x, a.y, a.width, a.height, a.name) < std::tie(b.x, b.y, b.width, b.height, b.name);
  });
  // Wayland has no primary monitor (GDK reports none there): the first in order stands in, as
  // it does for GDK's own idea of the primary monitor.
  if (!out.empty() && std::none_of(out.begin(), out.end(), [](const MonitorInfo& m) { return m.primary; })) {
    out.front().primary = true;
  }
  return out;
}

}  // namespace vorlek::wayland
