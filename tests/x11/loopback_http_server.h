#pragma once
// A one-connection-at-a-time HTTP server on 127.0.0.1 (ephemeral port) for client tests: it
// records each request whole and answers with a canned reply, or stays silent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/unique_fd.h"

namespace vorlek::testing {

class LoopbackHttpServer {
 public:
  /// `reply` is sent as is after a request has been read; an empty reply means never answer.
  explicit LoopbackHttpServer(std::string reply) : reply_(std::move(reply)), listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_.get(), 4);
    socklen_t len = sizeof addr;
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHttpServer() {
    stop_ = true;
    thread_.join();
  }

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  /// Waits for the fd to become readable while the server runs.
  bool wait_readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void serve() {
    while (wait_readable(listener_.get())) {
      UniqueFd conn(::accept(listener_.get(), nullptr, nullptr));
      if (conn.get() < 0) continue;
      std::string request = read_request(conn.get());
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      if (reply_.empty()) {
        while (wait_readable(conn.get())) {
          char sink[256];
          if (::recv(conn.get(), sink, sizeof sink, 0) <= 0) break;
        }
        continue;
      }
      ::send(conn.get(), reply_.data(), reply_.size(), MSG_NOSIGNAL);
    }
  }

  /// Headers up to the blank line, then as many bytes as Content-Length says.
  std::string read_request(int fd) {
    std::string data;
    size_t wanted = std::string::npos;
    char buf[65536];
    while (data.size() < wanted && wait_readable(fd)) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
      const auto end = data.find("\r\n\r\n");
      if (wanted == std::string::npos && end != std::string::npos) {
        size_t length = 0;
        std::string lower = data.substr(0, end);
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto at = lower.find("\r\ncontent-length:");
        if (at != std::string::npos) length = std::stoul(lower.substr(at + 17));
        wanted = end + 4 + length;
      }
    }
    return data;
  }

  std::string reply_;
  UniqueFd listener_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace vorlek::testing
