/*
 * Serves monitor lists and root window pictures over one connection opened on demand. The public
 * methods hold the mutex, and those that need the server call ensure_connected first, which
 * replaces a broken connection together with its grabber.
 */
#include "platform/linux/x11/x11_screen_service.h"

#include "platform/linux/x11/randr_monitors.h"

namespace vorlek {

X11ScreenService::X11ScreenService(int scale, GrabMethod method, std::string display)
    : scale_(scale < 1 ? 1 : scale), method_(method), display_(std::move(display)) {}

Status X11ScreenService::ensure_connected() {
  if (conn_ && !conn_->broken()) return {};
  // The grabber goes first, since its shared segment detaches through the connection when
  // destroyed.
  grabber_.reset();
  conn_.reset();
  auto conn = XcbConnection::open(display_);
  if (!conn.ok()) return err(conn.error());
  auto grabber = RootGrabber::create(conn->get(), conn->screen());
  if (!grabber.ok()) return err(grabber.error());
  // Stored only once both objects exist, so a failure leaves both empty and the next call starts
  // over.
  conn_.emplace(std::move(*conn));
  grabber_.emplace(std::move(*grabber));
  return {};
}

Result<std::vector<MonitorInfo>> X11ScreenService::monitors() {
  std::lock_guard lock(mutex_);
  if (auto s = ensure_connected(); !s.ok()) return err(s.error());
  return read_monitors(conn_->get(), conn_->screen(), scale_);
}

Result<RgbaImage> X11ScreenService::capture(const MonitorInfo& monitor) {
  std::lock_guard lock(mutex_);
  if (auto s = ensure_connected(); !s.ok()) return err(s.error());
  return grabber_->grab(monitor.px, monitor.py, monitor.pwidth, monitor.pheight,
                        method_ == GrabMethod::SharedMemoryFirst);
}

GrabPath X11ScreenService::last_grab_path() const {
  std::lock_guard lock(mutex_);
  return grabber_ ? grabber_->last_path() : GrabPath::GetImage;
}

}  // namespace vorlek
