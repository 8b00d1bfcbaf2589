#pragma once
// Windows that stay above the others in a Wayland session. A top-level window cannot ask for
// that there, so where the compositor offers the layer shell such a window becomes a surface on
// the top layer (above windows, below full-screen overlays), placed and moved by its margins.
#include <glib.h>

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

namespace vorlek::wayland {

/// True on a Wayland display whose compositor offers the layer shell.
bool above_surfaces_available();

class AboveSurface {
 public:
  /// Turns the not yet realised window (of the given logical size) into a top-layer surface,
  /// centred on the first monitor; it takes the keyboard when clicked. `content` is the widget
  /// that receives the pointer (the window's only child).
  AboveSurface(GtkWindow* window, GtkWidget* content, int width, int height);
  ~AboveSurface();
  AboveSurface(const AboveSurface&) = delete;
  AboveSurface& operator=(const AboveSurface&) = delete;

  /// Moves the surface with the pointer until button 1 comes up, keeping the surface's point
  /// (x, y), in logical units, under the pointer.
  void begin_move(double x, double y);

 private:
  static gboolean on_pointer_event(GtkWidget* widget, GdkEvent* event, gpointer self);
  void follow(double x, double y);

  GtkWindow* window_;
  GtkWidget* content_;
  gulong handler_ = 0;
  bool moving_ = false;
  double grab_x_ = 0, grab_y_ = 0;
  int left_ = 0, top_ = 0;
};

}  // namespace vorlek::wayland
