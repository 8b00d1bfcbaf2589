#pragma once
// The tray's menu exported over D-Bus (com.canonical.dbusmenu) for StatusNotifier hosts.
// libdbusmenu-glib exports it on the shared session bus connection (g_bus_get).
#include <functional>
#include <string>
#include <vector>

#include <libdbusmenu-glib/dbusmenu-glib.h>

#include "platform/linux/shell/gobject_ptr.h"
#include "platform/tray.h"

namespace vorlek::linux_platform {

class DbusTrayMenu {
 public:
  /// `on_item` gets the item's id; it must outlive the menu.
  DbusTrayMenu(const char* object_path, const std::vector<TrayMenuItem>& items,
               const std::function<void(const std::string&)>* on_item);
  ~DbusTrayMenu();
  DbusTrayMenu(const DbusTrayMenu&) = delete;
  DbusTrayMenu& operator=(const DbusTrayMenu&) = delete;

 private:
  GRef<DbusmenuServer> server_;
  GRef<DbusmenuMenuitem> root_;
  std::vector<GRef<DbusmenuMenuitem>> entries_;
};

}  // namespace vorlek::linux_platform
