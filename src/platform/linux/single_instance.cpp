/*
 * Lets a later launch find the running process through a per-user abstract socket and wake it.
 * Both sides build the same address, and the connection itself is the signal: the listener closes
 * it without reading. A launch has to signal first and listen only if nobody answered, since a
 * name already bound makes listen fail. The callback runs on the GLib main loop.
 */
#include "platform/linux/single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/product.h"

namespace vorlek::linux_platform {

namespace {
socklen_t socket_address(sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // Abstract namespace (leading NUL): nothing on disk to clean up after a crash.
  const std::string name = std::string(kAppId) + ".instance." + std::to_string(::getuid());
  std::memcpy(addr.sun_path + 1, name.data(), std::min(name.size(), sizeof(addr.sun_path) - 2));
  // Each counted byte belongs to an abstract name, so the length stops at its end: a 20-byte name
  // gives 2 + 1 + 20 = 23.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}
}  // namespace

bool SocketSingleInstance::signal_running_instance() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr;
  const socklen_t len = socket_address(addr);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
  if (connected) (void)!::write(fd, "show\n", 5);
  ::close(fd);
  return connected;
}

bool SocketSingleInstance::listen(std::function<void()> on_show) {
  on_show_ = std::move(on_show);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
  sockaddr_un addr;
  const socklen_t len = socket_address(addr);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0) {
    ::close(fd_);
    // Keeps the destructor from closing the descriptor again.
    fd_ = -1;
    return false;
  }
  GIOChannel* channel = g_io_channel_unix_new(fd_);
  watch_ = g_io_add_watch(
      channel, G_IO_IN,
      [](GIOChannel*, GIOCondition, gpointer self) -> gboolean {
        auto* me = static_cast<SocketSingleInstance*>(self);
        // Empties the queue: the socket is non-blocking, so accept4 fails once nobody waits. Three
        // launches queued give three calls.
        for (;;) {
          const int client = ::accept4(me->fd_, nullptr, nullptr, SOCK_CLOEXEC);
          if (client < 0) break;
          ::close(client);
          if (me->on_show_) me->on_show_();
        }
        return G_SOURCE_CONTINUE;
      },
      this);
  g_io_channel_unref(channel);
  return true;
}

SocketSingleInstance::~SocketSingleInstance() {
  // The watch holds a raw pointer to this object, so it goes before the descriptor and the object
  // do.
  if (watch_) g_source_remove(watch_);
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vorlek::linux_platform
