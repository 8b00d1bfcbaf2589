#pragma once
// The tray icon with its menu.
#include <functional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "util/result.h"

namespace vorlek {

struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TraySpec {
  RgbaImage icon;  // the 32 × 32 application icon
  std::string tooltip;
  std::vector<TrayMenuItem> items;  // in menu order
  std::function<void()> on_activate;  // left click (button release)
  std::function<void(const std::string& id)> on_menu_item;
};

class TrayService {
 public:
  virtual ~TrayService() = default;
  /// Creates the icon; fails when no tray form can be shown at all.
  virtual Status build(TraySpec props) = 0;
  /// Sends whatever is still queued to the tray host (before the process exits).
  virtual void flush() = 0;
};

}  // namespace vorlek
