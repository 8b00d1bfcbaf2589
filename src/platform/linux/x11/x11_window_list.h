#pragma once
// Window list service for X11: the desktop's top-level windows with their owners, titles and
// outlines, read on its own xcb connection.
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/x11/window_atoms.h"
#include "platform/linux/x11/xcb_connection.h"
#include "platform/screen.h"

namespace vorlek {

class X11WindowList final : public WindowListService {
 public:
  /// `scale` as for X11ScreenService: logical units are pixels divided by it. The connection
  /// opens on first use. Safe to call from several threads (calls are serialised).
  explicit X11WindowList(int scale = 1, std::string display = {});

  /// Front-most first. Left out: desktop and dock windows, and windows that are neither
  /// viewable nor minimised (on another desktop, withdrawn). Every reported window has a
  /// geometry, a z and a minimised flag; title, app and pid only when the window sets them.
  Result<std::vector<ListedWindow>> windows() override;

 private:
  Status ensure_connected();

  const int scale_;
  const std::string display_;
  std::mutex mutex_;
  std::optional<XcbConnection> conn_;
  WindowAtoms atoms_;
};

}  // namespace vorlek
