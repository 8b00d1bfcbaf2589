#pragma once
// The tray icon as a StatusNotifierItem (org.kde.StatusNotifierItem at /StatusNotifierItem),
// registered with the session's StatusNotifierWatcher under the connection's unique name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/linux/shell/gobject_ptr.h"
#include "platform/screen.h"
#include "util/result.h"

namespace vorlek::linux_platform {

inline constexpr const char* kStatusNotifierWatcherName = "org.kde.StatusNotifierWatcher";

/// What the item shows; fixed for its lifetime.
struct StatusNotifierLook {
  std::string id;
  std::string title;
  std::string tooltip;
  RgbaImage icon;
  std::string menu_path;
};

struct StatusNotifierHandlers {
  std::function<void()> on_activate;  // primary click
  std::function<void(int x, int y)> on_context_menu;  // a host that wants the item's own menu
};

/// The pixels in the protocol's ARGB32 layout: A, R, G, B bytes per pixel (network byte order).
std::vector<uint8_t> argb32_network_order(const RgbaImage& image);

class StatusNotifierItem {
 public:
  StatusNotifierItem(GDBusConnection* bus, StatusNotifierLook look, StatusNotifierHandlers handlers);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  /// Puts the object on the bus.
  Status export_object();
  /// Asks the watcher to show the item; `done` runs on the main loop with the outcome, unless the
  /// item is destroyed first.
  void register_with_watcher(std::function<void(Status)> done);

 private:
  static void on_method_call(GDBusConnection*, const char* sender, const char* path, const char* interface,
                             const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const char* sender, const char* path, const char* interface,
                                   const char* property, GError** error, gpointer self);
  GVariant* icon_pixmaps() const;

  GRef<GDBusConnection> bus_;
  StatusNotifierLook look_;
  std::vector<uint8_t> argb_;
  StatusNotifierHandlers handlers_;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
  GRef<GCancellable> cancellable_;
};

}  // namespace vorlek::linux_platform
