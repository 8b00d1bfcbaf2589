#pragma once
// The monitors as GDK reports them (Wayland has no global pixel space a client may read: GDK's
// logical geometry and per-monitor scale are what the compositor tells us). Main thread only.
#include <vector>

#include "platform/screen.h"
#include "util/result.h"

typedef struct _GdkDisplay GdkDisplay;

namespace vorlek::wayland {

/// Sorted by position, top-left first, like the X11 list. Pixel geometry is logical × scale.
Result<std::vector<MonitorInfo>> read_gdk_monitors(GdkDisplay* display);

}  // namespace vorlek::wayland
