#pragma once
// The monitor list of one X screen, read from RandR 1.5.
#include <xcb/xcb.h>

#include <vector>

#include "platform/screen.h"
#include "util/result.h"

namespace vorlek {

/// Monitors sorted by position: by left edge, then by top edge (so side-by-side monitors read
/// left to right and stacked ones top to bottom), never in the server's order, which puts the
/// primary first and changes with it. Logical geometry is the pixel geometry divided by
/// `scale` (X11 has one integer scale for the whole display). When RandR is missing or
/// reports no monitor, the whole root window is the one monitor.
Result<std::vector<MonitorInfo>> read_monitors(xcb_connection_t* c, const xcb_screen_t* screen, int scale);

}  // namespace vorlek
