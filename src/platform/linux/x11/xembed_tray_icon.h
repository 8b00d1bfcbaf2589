#pragma once
// The fallback tray form for desktops without a StatusNotifierWatcher: a GtkStatusIcon, embedded
// by an XEmbed system tray. Left button release activates; right click opens the popup menu.
#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "platform/linux/shell/gobject_ptr.h"
#include "platform/linux/shell/tray_popup_menu.h"
#include "platform/screen.h"

namespace vorlek::linux_platform {

/// True on an X11 display, the only one with XEmbed trays. Elsewhere (Wayland) GTK's status icon
/// has no widget to show and complains on every update.
bool xembed_tray_possible();

class XembedTrayIcon {
 public:
  /// `on_activate` and `menu` must outlive the icon.
  XembedTrayIcon(const RgbaImage& icon, const std::string& tooltip, const std::function<void()>* on_activate,
                 TrayPopupMenu* menu);
  ~XembedTrayIcon();
  XembedTrayIcon(const XembedTrayIcon&) = delete;
  XembedTrayIcon& operator=(const XembedTrayIcon&) = delete;

  void set_visible(bool visible);
  GtkStatusIcon* icon() const { return icon_.get(); }

 private:
  GRef<GtkStatusIcon> icon_;
  const std::function<void()>* on_activate_;
  TrayPopupMenu* menu_;
};

}  // namespace vorlek::linux_platform
