#pragma once
// Owning handles for xcb: the connection, replies, errors and events (all malloc'ed by xcb).
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorlek {

struct XcbFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;
using XcbError = XcbReply<xcb_generic_error_t>;
using XcbEvent = XcbReply<xcb_generic_event_t>;

/// Waits for one reply; `error` (optional) receives the X error when there is no reply.
template <typename Reply, typename Cookie>
XcbReply<Reply> take_reply(xcb_connection_t* c, Cookie cookie,
                           Reply* (*fetch)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                           XcbError* error = nullptr) {
  xcb_generic_error_t* e = nullptr;
  XcbReply<Reply> reply(fetch(c, cookie, &e));
  XcbError owned(e);
  if (error) *error = std::move(owned);
  return reply;
}

/// "BadAccess (request 33.0)"-style text for an X error.
std::string describe_x_error(const xcb_generic_error_t& e);

/// One client connection and its default screen. Closes the connection when destroyed.
class XcbConnection {
 public:
  /// Connects to `display` (empty: $DISPLAY).
  static Result<XcbConnection> open(const std::string& display = {});

  xcb_connection_t* get() const { return conn_.get(); }
  xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return screen_->root; }
  bool broken() const { return xcb_connection_has_error(conn_.get()) != 0; }

 private:
  struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
  };
  XcbConnection(xcb_connection_t* c, xcb_screen_t* s) : conn_(c), screen_(s) {}
  std::unique_ptr<xcb_connection_t, Disconnect> conn_;
  xcb_screen_t* screen_ = nullptr;  // owned by the connection's setup data
};

/// The root window's current size in pixels (the setup data keeps the size at connection
/// time, which RandR may have changed since); nullopt when the server does not answer.
struct PixelSize {
  uint32_t width = 0;
  uint32_t height = 0;
};
std::optional<PixelSize> root_size(xcb_connection_t* c, xcb_window_t root);

/// Interns all names with one round trip; an atom that fails is XCB_ATOM_NONE.
std::vector<xcb_atom_t> intern_atoms(xcb_connection_t* c, const std::vector<std::string_view>& names);

}  // namespace vorlek
