/*
 * Captures a monitor by taking a portal screenshot of the desktop, decoding it and cutting the
 * monitor out using the current monitor list. That list is read on the main thread, directly or
 * through a posted task, while a mutex serialises screenshots and guards the stored refusal.
 */
#include "platform/linux/wayland/portal_screen_service.h"

#include <future>
#include <memory>
#include <utility>

#include <gdk/gdk.h>

#include "platform/linux/shell/main_thread.h"
#include "platform/linux/wayland/gdk_monitors.h"
#include "platform/linux/wayland/monitor_cut.h"
#include "util/png_codec.h"

namespace vorlek::wayland {

using linux_platform::on_main_thread;
using linux_platform::post_to_main_loop;

PortalScreenService::PortalScreenService(std::chrono::milliseconds answer_limit, std::string portal_bus_name)
    : answer_limit_(answer_limit), portal_bus_name_(std::move(portal_bus_name)) {}

Result<std::vector<MonitorInfo>> PortalScreenService::monitors() {
  // Posting and then waiting here would block the very loop that has to run the task.
  if (on_main_thread()) return read_gdk_monitors(gdk_display_get_default());
  // Shared with the posted task, which may still run after a timed-out wait here.
  auto answer = std::make_shared<std::promise<Result<std::vector<MonitorInfo>>>>();
  auto future = answer->get_future();
  if (!post_to_main_loop([answer] { answer->set_value(read_gdk_monitors(gdk_display_get_default())); })) {
    return err("monitorlar: asosiy oqimga yuborib bo'lmadi");
  }
  if (future.wait_for(answer_limit_) != std::future_status::ready) {
    return err("monitorlar: asosiy oqim javob bermadi");
  }
  return future.get();
}

Result<RgbaImage> PortalScreenService::capture(const MonitorInfo& monitor) {
  // Read before locking, so the wait for the main thread does not hold the mutex that take_refusal
  // needs.
  auto all = monitors();
  if (!all) return err(all.error());
  std::lock_guard lock(capture_mutex_);
  auto png = take_portal_screenshot(answer_limit_, portal_bus_name_);
  if (!png) {
    // Just portal failures are kept; decoding and cutting errors are returned without being
    // stored, and a later successful screenshot clears the refusal.
    refusal_ = png.error();
    return err(png.error());
  }
  refusal_.reset();
  auto desktop = decode_png_rgba(*png);
  if (!desktop) return err("portal rasmi: " + desktop.error());
  return cut_monitor(*desktop, *all, monitor);
}

Status PortalScreenService::availability() { return portal_screenshot_present(answer_limit_, portal_bus_name_); }

std::optional<std::string> PortalScreenService::take_refusal() {
  std::lock_guard lock(capture_mutex_);
  return std::exchange(refusal_, std::nullopt);
}

}  // namespace vorlek::wayland
