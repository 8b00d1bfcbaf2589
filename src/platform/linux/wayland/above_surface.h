#pragma once
// Windows that stay above the others in a Wayland session. A top-level window cannot ask for
// that there, so where the compositor offers the layer shell such a window becomes a surface on
// the top layer (above windows, below full-screen overlays).
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace vorlek::wayland {

/// True on a Wayland display whose compositor offers the layer shell.
bool above_surfaces_available();

/// Turns the not yet realised window (of the given logical size) into a top-layer surface,
/// centred on the first monitor; it takes the keyboard when clicked. The compositor does not
/// carry such a surface with the pointer: AboveSurfaceDrag moves it.
void make_above_surface(GtkWindow* window, int width, int height);

/// Moves a top-layer surface with the pointer while the first button stays down, by its margins.
/// While the button is down the compositor reports the pointer relative to where the surface was
/// when it went down (sway does; it holds the grab's origin), so each position gives the margins
/// directly: where they started plus how far the pointer has gone.
class AboveSurfaceDrag {
 public:
  /// (press_x, press_y): where the button went down, in the window; `events` is the widget that
  /// receives the pointer (the one under it).
  AboveSurfaceDrag(GtkWindow* window, GtkWidget* events, double press_x, double press_y);
  ~AboveSurfaceDrag();
  AboveSurfaceDrag(const AboveSurfaceDrag&) = delete;
  AboveSurfaceDrag& operator=(const AboveSurfaceDrag&) = delete;

 private:
  void follow(double x, double y);
  void stop();

  GtkWindow* window_;
  GtkWidget* events_;
  double press_x_, press_y_;
  int start_left_ = 0, start_top_ = 0;
  unsigned long motion_ = 0, release_ = 0;
};

}  // namespace vorlek::wayland
