#pragma once
// The tray's menu as a GtkMenu: shown by the XEmbed icon on a right click and by the
// StatusNotifierItem when a host asks the item to show its own menu.
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "platform/linux/shell/gobject_ptr.h"
#include "platform/tray.h"

namespace vorlek::linux_platform {

class TrayPopupMenu {
 public:
  /// `on_item` gets the item's id; it must outlive the menu.
  TrayPopupMenu(const std::vector<TrayMenuItem>& items, const std::function<void(const std::string&)>* on_item);
  ~TrayPopupMenu();
  TrayPopupMenu(const TrayPopupMenu&) = delete;
  TrayPopupMenu& operator=(const TrayPopupMenu&) = delete;

  GtkMenu* menu() const { return GTK_MENU(menu_.get()); }
  /// Pops up under the pointer for the event being handled (a button press).
  void popup_for_current_event();
  /// Pops up at a point in root-window coordinates (no triggering event of our own).
  void popup_at(int x, int y);

 private:
  GRef<GtkWidget> menu_;
};

}  // namespace vorlek::linux_platform
