#pragma once
// Windows that stay above the others in a Wayland session. A top-level window cannot ask for
// that there, so where the compositor offers the layer shell such a window becomes a surface on
// the top layer (above windows, below full-screen overlays).
typedef struct _GtkWindow GtkWindow;

namespace vorlek::wayland {

/// True on a Wayland display whose compositor offers the layer shell.
bool above_surfaces_available();

/// Turns the not yet realised window (of the given logical size) into a top-layer surface,
/// centred on the first monitor; it takes the keyboard when clicked. The compositor does not
/// carry such a surface with the pointer: it stays where it opened.
void make_above_surface(GtkWindow* window, int width, int height);

}  // namespace vorlek::wayland
