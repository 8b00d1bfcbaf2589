#pragma once
// Screen capture service for X11: monitors from RandR, pictures of the root window through
// MIT-SHM (GetImage when the server cannot share memory), on its own xcb connection.
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/x11/root_grab.h"
#include "platform/linux/x11/xcb_connection.h"
#include "platform/screen.h"

namespace vorlek {

enum class GrabMethod { SharedMemoryFirst, GetImageOnly };

class X11ScreenService final : public ScreenService {
 public:
  /// `scale` is the display's integer scale (GDK's on the GTK shell); logical units are pixels
  /// divided by it. The connection opens on first use and reopens after the server dropped it.
  /// Safe to call from several threads (calls are serialised).
  explicit X11ScreenService(int scale = 1, GrabMethod method = GrabMethod::SharedMemoryFirst,
                            std::string display = {});

  Result<std::vector<MonitorInfo>> monitors() override;
  Result<RgbaImage> capture(const MonitorInfo& monitor) override;

  /// How the last successful capture read the pixels.
  GrabPath last_grab_path() const;

 private:
  Status ensure_connected();

  const int scale_;
  const GrabMethod method_;
  const std::string display_;
  mutable std::mutex mutex_;
  std::optional<XcbConnection> conn_;
  std::optional<RootGrabber> grabber_;  // uses conn_; reset before it
};

}  // namespace vorlek
