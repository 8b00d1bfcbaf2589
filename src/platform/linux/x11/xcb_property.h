#pragma once
// Reading window properties: request now, decode the reply later.
#include <xcb/xcb.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/linux/x11/xcb_connection.h"

namespace vorlek {

/// Asks for up to `max_words` 32-bit units of the property, of any type.
inline xcb_get_property_cookie_t request_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                                  uint32_t max_words = 1024) {
  return xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, max_words);
}

using PropertyReply = XcbReply<xcb_get_property_reply_t>;

inline PropertyReply take_property(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return take_reply(c, cookie, xcb_get_property_reply);
}

/// True when the property exists on the window.
inline bool has_property(const PropertyReply& r) { return r && r->type != XCB_ATOM_NONE; }

/// The values of a 32-bit property (CARDINAL, WINDOW, ATOM); empty when absent or another format.
inline std::vector<uint32_t> property_words(const PropertyReply& r) {
  if (!has_property(r) || r->format != 32) return {};
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
  return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
}

/// The raw bytes of an 8-bit property; empty when absent or another format.
inline std::string_view property_bytes(const PropertyReply& r) {
  if (!has_property(r) || r->format != 8) return {};
  return std::string_view(static_cast<const char*>(xcb_get_property_value(r.get())),
                          static_cast<size_t>(xcb_get_property_value_length(r.get())));
}

}  // namespace vorlek
