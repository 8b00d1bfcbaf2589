/*
 * Lists the application windows with owner, title, class and outline, front-most first. Under the
 * mutex, windows() makes sure of a connection and its atoms, gets the top-levels in bottom to top
 * order, and sends all requests for all of them. Then collect turns each window's replies into an
 * entry or drops the window, and the result is numbered and reversed. Positions are worked out in
 * root pixels and divided by the scale at the end.
 */
#include "platform/linux/x11/x11_window_list.h"

#include <algorithm>

#include "platform/linux/x11/top_level_windows.h"
#include "platform/linux/x11/x11_text.h"
#include "platform/linux/x11/xcb_property.h"

namespace vorlek {
namespace {

constexpr uint32_t kWmStateIconic = 3;

// Rounds towards minus infinity, where plain division rounds towards zero. Windows can start left
// of or above the root's origin: -3 at scale 2 gives -((3 + 1) / 2) = -2, not -1. The divisor must
// be positive.
int32_t floor_div(int32_t v, int32_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// The cookies of one window's requests, held between request_all and collect. Each stands for one
// reply and is to be redeemed once, on the connection that issued it.
struct PendingWindow {
  TopLevelWindow window;
  xcb_get_property_cookie_t pid, net_state, wm_state, net_name, wm_name, wm_class, extents, type;
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_geometry_cookie_t geometry;  // of the outline when there is one, else of the client
  xcb_translate_coordinates_cookie_t origin;
};

// Only sends; nothing here waits for the server. A window that has vanished shows up in collect as
// a missing reply.
PendingWindow request_all(xcb_connection_t* c, xcb_window_t root, const WindowAtoms& a, const TopLevelWindow& w) {
  PendingWindow p{};
  p.window = w;
  const xcb_window_t cl = w.client;
  p.pid = request_property(c, cl, a.net_wm_pid, 1);
  p.net_state = request_property(c, cl, a.net_wm_state, 64);
  p.wm_state = request_property(c, cl, a.wm_state, 2);
  p.net_name = request_property(c, cl, a.net_wm_name);
  p.wm_name = request_property(c, cl, XCB_ATOM_WM_NAME);
  p.wm_class = request_property(c, cl, XCB_ATOM_WM_CLASS, 256);
  p.extents = request_property(c, cl, a.net_frame_extents, 4);
  p.type = request_property(c, cl, a.net_wm_window_type, 32);
  p.attributes = xcb_get_window_attributes(c, cl);
  p.geometry = xcb_get_geometry(c, w.outline != XCB_WINDOW_NONE ? w.outline : cl);
  // The client's inner corner in root coordinates. Geometry alone would not do, because its x and
  // y are relative to the parent, which may be a frame.
  p.origin = xcb_translate_coordinates(c, cl, root, 0, 0);
  return p;
}

// Nullopt means the property is absent or not made of bytes, which lets the caller tell it from an
// empty text.
std::optional<std::string> text_property(const PropertyReply& r) {
  if (!has_property(r) || r->format != 8) return std::nullopt;
  // STRING is Latin-1 by ICCCM; UTF8_STRING (and the ASCII part of COMPOUND_TEXT) is UTF-8.
  return r->type == XCB_ATOM_STRING ? latin1_to_utf8(property_bytes(r)) : property_text_utf8(property_bytes(r));
}

std::optional<std::string> class_name(const PropertyReply& r) {
  if (!has_property(r) || r->format != 8) return std::nullopt;
  std::string_view bytes = property_bytes(r);
  // "instance\0class\0": the class names the application.
  const size_t nul = bytes.find('\0');
  // For "xterm\0XTerm\0" the NUL is at 5, so six bytes go and the conversion stops after "XTerm".
  // With nothing behind the first NUL the instance name is used instead.
  if (nul != std::string_view::npos && nul + 1 < bytes.size()) bytes.remove_prefix(nul + 1);
  return r->type == XCB_ATOM_STRING ? latin1_to_utf8(bytes) : property_text_utf8(bytes);
}

bool contains(const std::vector<uint32_t>& v, uint32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Reads one window's replies; nullopt when it is to be left out or has gone meanwhile.
std::optional<ListedWindow> collect(xcb_connection_t* c, const WindowAtoms& a, PendingWindow& p, int scale) {
  // Every reply is taken before the first return, so a window left out leaves no unread replies on
  // the connection.
  const auto pid = property_words(take_property(c, p.pid));
  const auto net_state = property_words(take_property(c, p.net_state));
  const auto wm_state = property_words(take_property(c, p.wm_state));
  const auto net_name = take_property(c, p.net_name);
  const auto wm_name = take_property(c, p.wm_name);
  const auto wm_class = take_property(c, p.wm_class);
  const auto extents = property_words(take_property(c, p.extents));
  const auto type = property_words(take_property(c, p.type));
  const auto attributes = take_reply(c, p.attributes, xcb_get_window_attributes_reply);
  const auto geometry = take_reply(c, p.geometry, xcb_get_geometry_reply);
  const auto origin = take_reply(c, p.origin, xcb_translate_coordinates_reply);
  if (!attributes || !geometry || !origin) return std::nullopt;  // destroyed meanwhile

  if (contains(type, a.net_wm_window_type_desktop) || contains(type, a.net_wm_window_type_dock)) return std::nullopt;
  // Either sign is enough: the EWMH hidden state or the ICCCM iconic state, which is the first
  // word of WM_STATE.
  const bool minimized = contains(net_state, a.net_wm_state_hidden) ||
                         (!wm_state.empty() && wm_state[0] == kWmStateIconic);
  // Minimised windows are usually unmapped, so they are exempt from the test that drops other
  // windows not on screen.
  if (attributes->map_state != XCB_MAP_STATE_VIEWABLE && !minimized) return std::nullopt;

  int32_t x, y;
  uint32_t width, height;
  // X geometry excludes the border, which adds its width on both sides.
  const uint32_t border2 = 2u * geometry->border_width;
  if (p.window.outline != XCB_WINDOW_NONE) {
    // A root child: its geometry is already in root coordinates, frame included.
    x = geometry->x;
    y = geometry->y;
    width = geometry->width + border2;
    height = geometry->height + border2;
  } else {
    // _NET_FRAME_EXTENTS holds left, right, top, bottom. Anything but four words counts as no
    // frame.
    const uint32_t left = extents.size() == 4 ? extents[0] : 0, right = extents.size() == 4 ? extents[1] : 0;
    const uint32_t top = extents.size() == 4 ? extents[2] : 0, bottom = extents.size() == 4 ? extents[3] : 0;
    // The translated origin lies inside the border, so border and frame are subtracted. A
    // borderless 800x600 client at (110, 130) with extents 5, 5, 25, 5 gives (105, 105) and
    // 810x630.
    x = origin->dst_x - geometry->border_width - static_cast<int32_t>(left);
    y = origin->dst_y - geometry->border_width - static_cast<int32_t>(top);
    width = geometry->width + border2 + left + right;
    height = geometry->height + border2 + top + bottom;
  }

  ListedWindow w;
  if (!pid.empty()) w.pid = pid[0];
  w.minimized = minimized;
  w.x = floor_div(x, scale);
  w.y = floor_div(y, scale);
  w.width = width / static_cast<uint32_t>(scale);
  w.height = height / static_cast<uint32_t>(scale);
  auto title = text_property(net_name);
  // WM_NAME is used when _NET_WM_NAME is missing or empty. If it is missing too, the title stays
  // as it was, unset or empty.
  if (!title || title->empty()) {
    if (auto legacy = text_property(wm_name)) title = std::move(legacy);
  }
  w.title = std::move(title);
  w.app = class_name(wm_class);
  return w;
}

}  // namespace

// A scale below 1 becomes 1, so the divisions in collect never see zero or a negative divisor.
X11WindowList::X11WindowList(int scale, std::string display)
    : scale_(scale < 1 ? 1 : scale), display_(std::move(display)) {}

Status X11WindowList::ensure_connected() {
  if (conn_ && !conn_->broken()) return {};
  conn_.reset();
  auto conn = XcbConnection::open(display_);
  if (!conn.ok()) return err(conn.error());
  // Atom numbers belong to one server run, so they are looked up again for each new connection.
  atoms_ = WindowAtoms::intern(conn->get());
  conn_.emplace(std::move(*conn));
  return {};
}

Result<std::vector<ListedWindow>> X11WindowList::windows() {
  std::lock_guard lock(mutex_);
  if (auto s = ensure_connected(); !s.ok()) return err(s.error());
  xcb_connection_t* c = conn_->get();
  auto top_levels = find_top_level_windows(c, conn_->root(), atoms_);
  if (!top_levels.ok()) return err(top_levels.error());

  // Every request goes out before the first reply is read: one round trip for the lot.
  std::vector<PendingWindow> pending;
  pending.reserve(top_levels->size());
  for (const TopLevelWindow& w : *top_levels) pending.push_back(request_all(c, conn_->root(), atoms_, w));

  std::vector<ListedWindow> bottom_to_top;
  for (PendingWindow& p : pending) {
    if (auto w = collect(c, atoms_, p, scale_)) bottom_to_top.push_back(std::move(*w));
  }
  std::vector<ListedWindow> front_first;
  front_first.reserve(bottom_to_top.size());
  // z is the place counted from the bottom among the windows kept, so dropped ones leave no gaps:
  // three entries come out with z 2, 1, 0. The i-- in the condition lets the unsigned index stop
  // after 0 and copes with an empty list.
  for (size_t i = bottom_to_top.size(); i-- > 0;) {
    bottom_to_top[i].z = static_cast<int32_t>(i);
    front_first.push_back(std::move(bottom_to_top[i]));
  }
  return front_first;
}

}  // namespace vorlek
