/*
 * Accepts a display as Wayland when both the environment and GDK's own display type say so.
 */
#include "platform/linux/wayland/wayland_session.h"

#include <cstdlib>

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>

namespace vorlek::wayland {

bool is_wayland_session(GdkDisplay* display) {
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  return socket && *socket && display && GDK_IS_WAYLAND_DISPLAY(display);
}

}  // namespace vorlek::wayland
