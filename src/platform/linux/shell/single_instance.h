#pragma once
// Single instance without a usable session bus: an abstract unix socket per user. The first
// process listens; a later launch connects, passes its request on and exits.
#include <functional>
#include <string>

#include <glib.h>

namespace vorlek::linux_platform {

class SocketSingleInstance {
 public:
  /// True when another instance answered and was handed `message`.
  static bool signal_running_instance(const std::string& message);
  /// Starts listening on the main loop; `on_message` runs with every later launch's message.
  bool listen(std::function<void(const std::string&)> on_message);
  ~SocketSingleInstance();

 private:
  int fd_ = -1;
  guint watch_ = 0;
  std::function<void(const std::string&)> on_message_;
};

}  // namespace vorlek::linux_platform
