#pragma once
// Delivers the events of an xcb connection on a GLib main context.
#include <glib.h>
#include <xcb/xcb.h>

#include <deque>
#include <functional>

#include "platform/linux/x11/xcb_connection.h"

namespace vorlek {

class XcbEventSource {
 public:
  using Handler = std::function<void(const xcb_generic_event_t&)>;

  /// Attaches to `context` (nullptr: the default context). The handler runs there, once per
  /// event, in arrival order.
  XcbEventSource(xcb_connection_t* c, GMainContext* context, Handler handler);
  ~XcbEventSource();
  XcbEventSource(const XcbEventSource&) = delete;
  XcbEventSource& operator=(const XcbEventSource&) = delete;

  /// The event after the one being handled, waiting up to `wait_ms` for it to arrive; not
  /// consumed. nullptr when none came.
  const xcb_generic_event_t* peek_next(int wait_ms = 0);
  /// Drops the event peek_next() showed.
  void drop_next();

 private:
  struct Source {
    GSource base;
    XcbEventSource* self;
  };
  static gboolean prepare(GSource* s, gint* timeout);
  static gboolean check(GSource* s);
  static gboolean dispatch(GSource* s, GSourceFunc, gpointer);
  static GSourceFuncs funcs_;

  // Moves what xcb holds into `pending_`; reading the socket only when `read` is set.
  void collect(bool read);
  bool ready() const;

  xcb_connection_t* conn_;
  Handler handler_;
  GSource* source_ = nullptr;
  gpointer fd_tag_ = nullptr;
  std::deque<XcbEvent> pending_;
};

}  // namespace vorlek
