/*
 * Puts a GTK window on the Wayland layer shell and moves it by its margins. The window is anchored
 * at the top-left corner, and a drag reads the left and top margins once at its start, then
 * rewrites them from pointer events until the button comes up. The signal handlers hold a raw
 * pointer to the drag, and its destructor disconnects them, so the event widget must live until
 * the drag has stopped.
 */
#include "platform/linux/wayland/above_surface.h"

#include <algorithm>
#include <utility>

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>

namespace vorlek::wayland {

bool above_surfaces_available() {
  GdkDisplay* display = gdk_display_get_default();
  // The order matters: the layer shell is asked only once a Wayland display is known to exist.
  return display && GDK_IS_WAYLAND_DISPLAY(display) && gtk_layer_is_supported();
}

void make_above_surface(GtkWindow* window, int width, int height) {
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, "vorlek-pin");
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_TOP);
  gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
  // Anchored at the top-left corner, the margins are the position.
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  int left = 0, top = 0;
  if (GdkMonitor* monitor = gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr) {
    gtk_layer_set_monitor(window, monitor);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    // A 400x300 window on a 1920x1080 monitor gets margins 760 and 390. One larger than the
    // monitor would go negative, so it starts at 0 with its top-left corner in view.
    left = std::max(0, (area.width - width) / 2);
    top = std::max(0, (area.height - height) / 2);
  }
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, left);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, top);
}

AboveSurfaceDrag::AboveSurfaceDrag(GtkWindow* window, GtkWidget* events, double press_x, double press_y)
    : window_(window), events_(events), press_x_(press_x), press_y_(press_y) {
  start_left_ = gtk_layer_get_margin(window, GTK_LAYER_SHELL_EDGE_LEFT);
  start_top_ = gtk_layer_get_margin(window, GTK_LAYER_SHELL_EDGE_TOP);
  motion_ = g_signal_connect(events, "motion-notify-event",
                             G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer self) -> gboolean {
                               auto* drag = static_cast<AboveSurfaceDrag*>(self);
                               // A motion without the first button held ends the drag even when no
                               // release event reached this widget.
                               if (event->state & GDK_BUTTON1_MASK) drag->follow(event->x, event->y);
                               else drag->stop();
                               return FALSE;
                             }),
                             this);
  release_ = g_signal_connect(events, "button-release-event",
                              G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                                auto* drag = static_cast<AboveSurfaceDrag*>(self);
                                if (event->button != 1) return FALSE;
                                // The last position is applied before stopping, because follow
                                // ignores calls once the handlers are gone.
                                drag->follow(event->x, event->y);
                                drag->stop();
                                return FALSE;
                              }),
                              this);
}

AboveSurfaceDrag::~AboveSurfaceDrag() { stop(); }

void AboveSurfaceDrag::follow(double x, double y) {
  if (!motion_) return;
  // Counted from the start rather than from the last event, so rounding does not add up: start
  // 760, pressed at 50, pointer at 80.7 gives 760 + 30 = 790.
  gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_LEFT, start_left_ + static_cast<int>(x - press_x_));
  gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_TOP, start_top_ + static_cast<int>(y - press_y_));
}

void AboveSurfaceDrag::stop() {
  for (unsigned long* id : {&motion_, &release_}) {
    // Clearing each id as it is disconnected lets stop run twice, as when the destructor follows a
    // release.
    if (*id) g_signal_handler_disconnect(events_, std::exchange(*id, 0));
  }
}

}  // namespace vorlek::wayland
