/*
 * Makes a GTK window a layer-shell surface that fills one monitor, and moves it between monitors
 * later. The coordinates just select the monitor; the anchors decide position and size.
 */
#include "platform/linux/wayland/overlay_surface.h"

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>

#include <initializer_list>

namespace vorlek::wayland {

bool overlay_surfaces_available() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_WAYLAND_DISPLAY(display) && gtk_layer_is_supported();
}

void make_overlay_surface(GtkWindow* window, int x, int y) {
  // Has to come first: the other layer calls, and the check in place_overlay_surface, need a layer
  // window.
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, "vorlek-overlay");
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
  for (auto edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT, GTK_LAYER_SHELL_EDGE_TOP,
                    GTK_LAYER_SHELL_EDGE_BOTTOM}) {
    // Being anchored to opposite edges stretches the surface across the monitor.
    gtk_layer_set_anchor(window, edge, TRUE);
  }
  gtk_layer_set_exclusive_zone(window, -1);  // over panels, not beside them
  gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
  place_overlay_surface(window, x, y);
}

void place_overlay_surface(GtkWindow* window, int x, int y) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_WAYLAND_DISPLAY(display) || !gtk_layer_is_layer_window(window)) return;
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // Left alone when the monitor is unchanged, since setting it makes a mapped window map again.
  if (monitor && gtk_layer_get_monitor(window) != monitor) gtk_layer_set_monitor(window, monitor);
}

}  // namespace vorlek::wayland
