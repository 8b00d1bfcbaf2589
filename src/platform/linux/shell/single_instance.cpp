#include "platform/linux/shell/single_instance.h"

#include <sys/socket.h>
#include <sys/time.h>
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
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// A launch's message is a few hundred bytes at most (a word and a path).
constexpr size_t kMaxMessage = 64 * 1024;

// Reads one launch's message up to its end of stream. The sender is a local process of the same
// user that writes at once; the time limit keeps a stalled one from holding the main loop.
std::string read_message(int client) {
  timeval limit{0, 500 * 1000};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string message;
  char buffer[4096];
  while (message.size() < kMaxMessage) {
    const ssize_t n = ::read(client, buffer, sizeof buffer);
    if (n <= 0) break;
    message.append(buffer, static_cast<size_t>(n));
  }
  return message;
}

// Only a process of this user may hand requests to the instance.
bool same_user(int client) {
  ucred peer{};
  socklen_t len = sizeof peer;
  return ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid();
}
}  // namespace

bool SocketSingleInstance::signal_running_instance(const std::string& message) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr;
  const socklen_t len = socket_address(addr);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
  if (connected) {
    size_t sent = 0;
    while (sent < message.size()) {
      const ssize_t n = ::write(fd, message.data() + sent, message.size() - sent);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return connected;
}

bool SocketSingleInstance::listen(std::function<void(const std::string&)> on_message) {
  on_message_ = std::move(on_message);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
  sockaddr_un addr;
  const socklen_t len = socket_address(addr);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  GIOChannel* channel = g_io_channel_unix_new(fd_);
  watch_ = g_io_add_watch(
      channel, G_IO_IN,
      [](GIOChannel*, GIOCondition, gpointer self) -> gboolean {
        auto* me = static_cast<SocketSingleInstance*>(self);
        for (;;) {
          const int client = ::accept4(me->fd_, nullptr, nullptr, SOCK_CLOEXEC);
          if (client < 0) break;
          const bool trusted = same_user(client);
          const std::string message = trusted ? read_message(client) : std::string();
          ::close(client);
          if (trusted && me->on_message_) me->on_message_(message);
        }
        return G_SOURCE_CONTINUE;
      },
      this);
  g_io_channel_unref(channel);
  return true;
}

SocketSingleInstance::~SocketSingleInstance() {
  if (watch_) g_source_remove(watch_);
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vorlek::linux_platform
