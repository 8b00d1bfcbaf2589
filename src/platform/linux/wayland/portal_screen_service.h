#pragma once
// Screen capture for Wayland sessions: monitors from GDK, pictures through the desktop portal's
// screenshot (one picture of the whole desktop, cut per monitor).
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/wayland/portal_screenshot.h"
#include "platform/screen.h"

namespace vorlek::wayland {

class PortalScreenService final : public ScreenService {
 public:
  /// `answer_limit` bounds the wait for the portal and for the main thread (GDK lives there).
  explicit PortalScreenService(std::chrono::milliseconds answer_limit = std::chrono::milliseconds(4000),
                               std::string portal_bus_name = kPortalBusName);

  /// Safe from any thread: GDK is read on the main thread.
  Result<std::vector<MonitorInfo>> monitors() override;
  /// One portal screenshot per call; requests are serialised.
  Result<RgbaImage> capture(const MonitorInfo& monitor) override;
  /// Whether the session bus has a screenshot portal.
  Status availability() override;
  /// The portal's last failure to hand out a picture (missing, refused, no answer), once.
  std::optional<std::string> take_refusal() override;

 private:
  const std::chrono::milliseconds answer_limit_;
  const std::string portal_bus_name_;
  std::mutex capture_mutex_;  // also guards refusal_
  std::optional<std::string> refusal_;
};

}  // namespace vorlek::wayland
