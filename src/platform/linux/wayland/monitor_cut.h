#pragma once
// Cutting one monitor's part out of a picture of the whole desktop (what the screenshot portal
// gives), by the monitors' logical geometry.
#include <vector>

#include "platform/screen.h"
#include "util/result.h"

namespace vorlek::wayland {

/// The picture covers the bounding box of `all` monitors (logical units); how many pixels a
/// logical unit has follows from the picture's size. The part showing `monitor` comes back with
/// alpha forced opaque.
Result<RgbaImage> cut_monitor(const RgbaImage& desktop, const std::vector<MonitorInfo>& all,
                              const MonitorInfo& monitor);

}  // namespace vorlek::wayland
