#pragma once
// Single instance without a usable session bus: an abstract unix socket per user. The first
// process listens; a later launch connects, asks it to show its main window and exits.
#include <functional>

#include <glib.h>

namespace vorlek::linux_platform {

class SocketSingleInstance {
 public:
  /// True when another instance answered (and was asked to show itself).
  static bool signal_running_instance();
  /// Starts listening on the main loop; `on_show` runs for every later launch.
  bool listen(std::function<void()> on_show);
  ~SocketSingleInstance();

 private:
  int fd_ = -1;
  guint watch_ = 0;
  std::function<void()> on_show_;
};

}  // namespace vorlek::linux_platform
