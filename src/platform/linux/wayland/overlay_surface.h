#pragma once
// Overlay windows in a Wayland session: a client may neither place a window nor bypass the
// compositor's layout, so an overlay becomes a layer-shell surface on the overlay layer, covering
// its monitor (panels included) and taking the keyboard.
typedef struct _GtkWindow GtkWindow;

namespace vorlek::wayland {

/// True on a Wayland display whose compositor offers the layer shell: overlays are then built
/// as normal top-level windows and handed to `make_overlay_surface` before they are shown.
bool overlay_surfaces_available();

/// Turns a not yet realised top-level window into a full-monitor overlay surface on the monitor
/// that holds the logical point (x, y).
void make_overlay_surface(GtkWindow* window, int x, int y);

/// Puts an overlay surface on the monitor that holds the logical point (x, y), as moving a window
/// does elsewhere (an overlay window is reused for later captures). Nothing for other windows.
void place_overlay_surface(GtkWindow* window, int x, int y);

}  // namespace vorlek::wayland
