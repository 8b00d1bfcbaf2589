#include "platform/linux/shell/tray_popup_menu.h"

#include <memory>

namespace vorlek::linux_platform {

namespace {
struct ItemTarget {
  const std::function<void(const std::string&)>* on_item;
  std::string id;
};
}  // namespace

TrayPopupMenu::TrayPopupMenu(const std::vector<TrayMenuItem>& items,
                             const std::function<void(const std::string&)>* on_item) {
  GtkWidget* menu = gtk_menu_new();
  menu_ = GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(menu)));
  for (const auto& item : items) {
    // Plain labels: no mnemonics, so an underscore in a text stays visible.
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    g_signal_connect_data(
        entry, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
          auto* target = static_cast<ItemTarget*>(data);
          if (*target->on_item) (*target->on_item)(target->id);
        }),
        new ItemTarget{on_item, item.id},
        [](gpointer data, GClosure*) { delete static_cast<ItemTarget*>(data); }, GConnectFlags{});
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    gtk_widget_show(entry);
  }
}

TrayPopupMenu::~TrayPopupMenu() {
  // The menu's own popup window holds it; destroying releases that hold too.
  if (menu_) gtk_widget_destroy(menu_.get());
}

void TrayPopupMenu::popup_for_current_event() { gtk_menu_popup_at_pointer(menu(), nullptr); }

void TrayPopupMenu::popup_at(int x, int y) {
  GdkWindow* root = gdk_get_default_root_window();
  if (!root) return;
  // GTK takes the pointer device and the grab time from a triggering event: make one up, since
  // the request came over D-Bus rather than from an X event.
  std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> trigger(gdk_event_new(GDK_BUTTON_PRESS), &gdk_event_free);
  trigger->button.window = GDK_WINDOW(g_object_ref(root));
  trigger->button.time = GDK_CURRENT_TIME;
  trigger->button.button = GDK_BUTTON_SECONDARY;
  trigger->button.x_root = x;
  trigger->button.y_root = y;
  if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(root))) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) gdk_event_set_device(trigger.get(), pointer);
  }
  const GdkRectangle point{x, y, 1, 1};
  gtk_menu_popup_at_rect(menu(), root, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger.get());
}

}  // namespace vorlek::linux_platform
