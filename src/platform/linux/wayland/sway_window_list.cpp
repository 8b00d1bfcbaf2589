/*
 * Fetches sway's layout tree over a Unix stream socket in the i3 IPC format. sway_get_tree
 * connects, sends one header without a payload, reads a header back, checks it and then reads as
 * many bytes as it announced. SwayWindowList::windows passes that text to windows_in_sway_tree.
 * Each call opens its own connection and closes it on return, so just the socket path carries over
 * between calls.
 */
#include "platform/linux/wayland/sway_window_list.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "platform/linux/wayland/sway_tree.h"

namespace vorlek::wayland {

namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t kGetTree = 4;
// The magic and two 32-bit fields: 6 + 2 * 4 = 14 bytes.
constexpr size_t kHeaderSize = sizeof(kMagic) + 2 * sizeof(uint32_t);
constexpr uint32_t kLargestAnswer = 64u << 20;  // a tree is kilobytes; anything this big is not sway

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string errno_text() { return std::strerror(errno); }

// send may take just part of the buffer, so the loop goes on until nothing is left. MSG_NOSIGNAL
// turns a closed peer into an error instead of a SIGPIPE that could end the process.
Status write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return err(errno_text());
    data += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

// Fills the whole buffer or fails: a stream may deliver a 14-byte header as 10 bytes and then 4.
Status read_all(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return err("sway ulanishni yopdi");
    if (n < 0) return err(errno_text());
    data += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

Result<std::string> sway_get_tree(const std::string& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.empty() || socket_path.size() >= sizeof(address.sun_path)) {
    return err(fmt::format("sway IPC manzili yaroqsiz: '{}'", socket_path));
  }
  // The + 1 copies the terminating null, which fits because the check above demands a length below
  // the array's size.
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return err(fmt::format("sway IPC: {}", errno_text()));
  // A hung compositor must not hang the caller.
  timeval limit{2, 0};
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return err(fmt::format("sway IPC ({}): {}", socket_path, errno_text()));
  }
  char header[kHeaderSize];
  std::memcpy(header, kMagic, sizeof kMagic);
  const uint32_t fields[2] = {0, kGetTree};  // payload length, message type; native byte order
  // Offset 6 is not aligned for a uint32_t, so the fields are copied as bytes.
  std::memcpy(header + sizeof kMagic, fields, sizeof fields);
  if (auto st = write_all(socket.fd(), header, sizeof header); !st) return err(fmt::format("sway IPC: {}", st.error()));
  if (auto st = read_all(socket.fd(), header, sizeof header); !st) return err(fmt::format("sway IPC: {}", st.error()));
  uint32_t answer[2];
  std::memcpy(answer, header + sizeof kMagic, sizeof answer);
  // Checked before the allocation below, whose size comes from the peer.
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || answer[1] != kGetTree || answer[0] > kLargestAnswer) {
    return err("sway IPC: kutilmagan javob");
  }
  std::string payload(answer[0], '\0');
  if (auto st = read_all(socket.fd(), payload.data(), payload.size()); !st)
    return err(fmt::format("sway IPC: {}", st.error()));
  return payload;
}

Result<std::vector<ListedWindow>> SwayWindowList::windows() {
  auto tree = sway_get_tree(socket_path_);
  if (!tree) return err(tree.error());
  return windows_in_sway_tree(*tree);
}

}  // namespace vorlek::wayland
