/*
 * Feeds X events into a GLib main loop through a custom GSource. prepare and check move events
 * into the shared pending_ queue, and dispatch hands them to the handler one by one. peek_next()
 * and drop_next() use the same queue, so a handler can look ahead and swallow the following event
 * before dispatch reaches it.
 */
#include "platform/linux/x11/xcb_event_source.h"

#include <poll.h>

#include <chrono>

namespace vorlek {

GSourceFuncs XcbEventSource::funcs_ = {
    &XcbEventSource::prepare, &XcbEventSource::check, &XcbEventSource::dispatch, nullptr, nullptr, nullptr,
};

XcbEventSource::XcbEventSource(xcb_connection_t* c, GMainContext* context, Handler handler)
    : conn_(c), handler_(std::move(handler)) {
  source_ = g_source_new(&funcs_, sizeof(Source));
  // GLib allocates the larger Source but passes its callbacks a GSource pointer; base is the first
  // member, so casting back reaches self.
  reinterpret_cast<Source*>(source_)->self = this;
  g_source_set_name(source_, "xcb events");
  fd_tag_ = g_source_add_unix_fd(source_, xcb_get_file_descriptor(c),
                                 static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_attach(source_, context);
}

XcbEventSource::~XcbEventSource() {
  // Destroying detaches the source from its context; the unref then gives up the reference held
  // since g_source_new().
  g_source_destroy(source_);
  g_source_unref(source_);
}

void XcbEventSource::collect(bool read) {
  // Replies waited for elsewhere on this connection make xcb read and queue events without
  // the socket looking readable afterwards: the queue has to be drained as well.
  while (xcb_generic_event_t* e = read ? xcb_poll_for_event(conn_) : xcb_poll_for_queued_event(conn_)) {
    pending_.emplace_back(e);
  }
}

// A broken connection counts as ready even with an empty queue, so that dispatch runs and can
// remove the source.
bool XcbEventSource::ready() const { return !pending_.empty() || xcb_connection_has_error(conn_); }

gboolean XcbEventSource::prepare(GSource* s, gint* timeout) {
  XcbEventSource* self = reinterpret_cast<Source*>(s)->self;
  // Buffered requests must go out before the loop sleeps, or it could wait for events those
  // requests were meant to cause.
  xcb_flush(self->conn_);
  self->collect(false);
  *timeout = -1;
  return self->ready();
}

gboolean XcbEventSource::check(GSource* s) {
  XcbEventSource* self = reinterpret_cast<Source*>(s)->self;
  if (g_source_query_unix_fd(s, self->fd_tag_) != 0) {
    self->collect(true);
  } else {
    self->collect(false);
  }
  return self->ready();
}

gboolean XcbEventSource::dispatch(GSource* s, GSourceFunc, gpointer) {
  XcbEventSource* self = reinterpret_cast<Source*>(s)->self;
  while (!self->pending_.empty()) {
    // The event leaves the queue before the handler runs, so peek_next() inside the handler sees
    // the following one and drop_next() cannot free the one in use.
    XcbEvent event = std::move(self->pending_.front());
    self->pending_.pop_front();
    self->handler_(*event);
  }
  // A broken connection never recovers; stop polling its fd.
  return xcb_connection_has_error(self->conn_) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

const xcb_generic_event_t* XcbEventSource::peek_next(int wait_ms) {
  if (pending_.empty()) collect(true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (pending_.empty() && !xcb_connection_has_error(conn_)) {
    // The time left is worked out anew each round, because the socket can wake for data that
    // yields no event. With wait_ms 0 the loop ends here without polling.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    collect(true);
  }
  return pending_.empty() ? nullptr : pending_.front().get();
}

void XcbEventSource::drop_next() {
  if (!pending_.empty()) pending_.pop_front();
}

}  // namespace vorlek
