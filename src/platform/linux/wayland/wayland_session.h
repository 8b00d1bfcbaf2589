#pragma once
// Which display system the program runs on.
typedef struct _GdkDisplay GdkDisplay;

namespace vorlek::wayland {

/// A Wayland session: WAYLAND_DISPLAY is set and GDK opened its display on the Wayland backend
/// (GDK_BACKEND=x11 under a Wayland desktop keeps the X11 services).
bool is_wayland_session(GdkDisplay* display);

}  // namespace vorlek::wayland
