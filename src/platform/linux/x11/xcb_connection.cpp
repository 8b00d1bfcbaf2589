/*
 * Opens xcb connections and runs small request/reply exchanges with the X server, turning protocol
 * failures into text, nullopt or XCB_ATOM_NONE. open() puts the raw connection into its owner
 * before testing it, so the early error returns disconnect as well. root_size() and intern_atoms()
 * work on a connection the caller keeps, and fetch through take_reply(), which frees both replies
 * and errors.
 */
#include "platform/linux/x11/xcb_connection.h"

#include <fmt/format.h>

namespace vorlek {

std::string describe_x_error(const xcb_generic_error_t& e) {
  static constexpr const char* kNames[] = {
      nullptr,       "BadRequest", "BadValue",  "BadWindow", "BadPixmap",         "BadAtom",
      "BadCursor",   "BadFont",    "BadMatch",  "BadDrawable", "BadAccess",       "BadAlloc",
      "BadColormap", "BadGContext", "BadIDChoice", "BadName", "BadLength", "BadImplementation",
  };
  // Slot 0 is nullptr and codes from 18 up lie past the table, so both fall back to the number:
  // code 3 gives "BadWindow", code 130 gives "X error 130".
  const char* name = e.error_code < std::size(kNames) ? kNames[e.error_code] : nullptr;
  const std::string code = name ? std::string(name) : fmt::format("X error {}", e.error_code);
  return fmt::format("{} (request {}.{})", code, e.major_code, e.minor_code);
}

Result<XcbConnection> XcbConnection::open(const std::string& display) {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
  // xcb_connect always hands back an object that must be disconnected, even on failure.
  XcbConnection conn(c, nullptr);
  if (const int code = xcb_connection_has_error(c)) {
    return err(fmt::format("X displeyga{} ulanib bo'lmadi (xcb xato {})",
                           display.empty() ? std::string() : " " + display, code));
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // rem counts the screens left, so a number past the last screen ends with rem at 0 and becomes
  // the error below.
  for (int i = 0; it.rem && i < screen_number; ++i) xcb_screen_next(&it);
  if (!it.rem) return err("the X display has no screen " + std::to_string(screen_number));
  conn.screen_ = it.data;
  return conn;
}

std::optional<PixelSize> root_size(xcb_connection_t* c, xcb_window_t root) {
  auto g = take_reply(c, xcb_get_geometry(c, root), xcb_get_geometry_reply);
  if (!g) return std::nullopt;
  return PixelSize{g->width, g->height};
}

std::vector<xcb_atom_t> intern_atoms(xcb_connection_t* c, const std::vector<std::string_view>& names) {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  cookies.reserve(names.size());
  for (std::string_view n : names) {
    cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(n.size()), n.data()));
  }
  std::vector<xcb_atom_t> atoms;
  atoms.reserve(names.size());
  // A failed name still takes a slot, so atoms[i] answers names[i].
  for (auto cookie : cookies) {
    auto reply = take_reply(c, cookie, xcb_intern_atom_reply);
    atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
  }
  return atoms;
}

}  // namespace vorlek
