#pragma once
// The tray on Linux: a StatusNotifierItem with a D-Bus menu while the session has a
// StatusNotifierWatcher, otherwise an XEmbed GtkStatusIcon; it switches when the watcher comes
// or goes. Lives on the default main context: build it, and drive it, from the GTK main loop.
#include <memory>
#include <string>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "platform/linux/freedesktop/dbus_tray_menu.h"
#include "platform/linux/shell/gobject_ptr.h"
#include "platform/linux/freedesktop/status_notifier_item.h"
#include "platform/linux/shell/tray_popup_menu.h"
#include "platform/linux/x11/xembed_tray_icon.h"
#include "platform/tray.h"

namespace vorlek::linux_platform {

enum class TrayForm { None, StatusNotifier, StatusIcon };

class LinuxTray final : public TrayService {
 public:
  /// `session_bus`: the process's shared session bus (what g_bus_get returns, which the menu
  /// exporter uses too), or null when there is none. GTK must be initialised first.
  explicit LinuxTray(GDBusConnection* session_bus);
  ~LinuxTray() override;
  LinuxTray(const LinuxTray&) = delete;
  LinuxTray& operator=(const LinuxTray&) = delete;

  Status build(TraySpec props) override;
  void flush() override;

  /// The form shown now (StatusNotifier only once the watcher accepted the item).
  TrayForm form() const { return form_; }
  /// The fallback icon and the popup menu, when created.
  GtkStatusIcon* status_icon() const { return status_icon_ ? status_icon_->icon() : nullptr; }
  GtkMenu* popup_menu() const { return popup_menu_ ? popup_menu_->menu() : nullptr; }

 private:
  void on_watcher_appeared();
  void on_watcher_vanished();
  /// Shows the fallback icon; false when there is no display to show it on.
  bool show_status_icon();
  void hide_status_icon();
  TrayPopupMenu* ensure_popup_menu();

  GRef<GDBusConnection> bus_;
  TraySpec props_;
  std::function<void(const std::string&)> on_menu_item_;
  bool built_ = false;
  TrayForm form_ = TrayForm::None;
  std::unique_ptr<DbusTrayMenu> dbus_menu_;
  std::unique_ptr<StatusNotifierItem> item_;
  std::unique_ptr<TrayPopupMenu> popup_menu_;
  std::unique_ptr<XembedTrayIcon> status_icon_;
  guint watcher_watch_ = 0;
  unsigned registration_round_ = 0;  // a late answer from an older watcher is ignored
};

}  // namespace vorlek::linux_platform
