#include "platform/linux/wayland/above_surface.h"

#include <algorithm>
#include <cmath>

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>

namespace vorlek::wayland {

bool above_surfaces_available() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_WAYLAND_DISPLAY(display) && gtk_layer_is_supported();
}

AboveSurface::AboveSurface(GtkWindow* window, GtkWidget* content, int width, int height)
    : window_(window), content_(content) {
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, "vorlek-pin");
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_TOP);
  gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
  // Anchored at the top-left corner, the margins are the position: they move it.
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GdkMonitor* monitor = gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr) {
    gtk_layer_set_monitor(window, monitor);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    left_ = std::max(0, (area.width - width) / 2);
    top_ = std::max(0, (area.height - height) / 2);
  }
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, left_);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, top_);
  // Ahead of the content's own handlers, so a carried window's motion never reaches the page.
  handler_ = g_signal_connect(content_, "event", G_CALLBACK(on_pointer_event), this);
  // Cleared by GLib when the content goes first.
  g_object_add_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
}

AboveSurface::~AboveSurface() {
  if (!content_) return;
  if (handler_) g_signal_handler_disconnect(content_, handler_);
  g_object_remove_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
}

void AboveSurface::begin_move(double x, double y) {
  moving_ = true;
  grab_x_ = x;
  grab_y_ = y;
}

// The pointer's place in the surface, in logical units: GDK's root coordinates of a Wayland
// surface are its own coordinates plus an origin that never changes, as the compositor does not
// tell a client where its surfaces are.
void AboveSurface::follow(double root_x, double root_y) {
  int origin_x = 0, origin_y = 0;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_))) gdk_window_get_origin(gdk, &origin_x, &origin_y);
  const int dx = static_cast<int>(std::lround(root_x - origin_x - grab_x_));
  const int dy = static_cast<int>(std::lround(root_y - origin_y - grab_y_));
  if (dx == 0 && dy == 0) return;
  left_ += dx;
  top_ += dy;
  gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_LEFT, left_);
  gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_TOP, top_);
}

gboolean AboveSurface::on_pointer_event(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<AboveSurface*>(data);
  if (!self->moving_) return FALSE;
  switch (event->type) {
    case GDK_MOTION_NOTIFY:
      if (!(event->motion.state & GDK_BUTTON1_MASK)) {
        self->moving_ = false;
        return FALSE;
      }
      self->follow(event->motion.x_root, event->motion.y_root);
      return TRUE;  // the page sees no motion while its window is carried
    case GDK_BUTTON_RELEASE:
      if (event->button.button == 1) self->moving_ = false;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vorlek::wayland
