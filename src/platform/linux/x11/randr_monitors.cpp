/*
 * Builds the monitor list from RandR when the server speaks 1.5 or newer, and from the root
 * window's size otherwise or when RandR lists nothing usable. read_monitors sends each rectangle
 * through make_monitor, which keeps the pixel geometry and derives the logical one, then sorts the
 * result. A monitor request that fails is an error and does not fall back.
 */
#include "platform/linux/x11/randr_monitors.h"

#include <xcb/randr.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "platform/linux/x11/xcb_connection.h"

namespace vorlek {
namespace {

// Rounds toward minus infinity, where plain division rounds toward zero: for -3 and 2 it gives
// -((3 + 1) / 2) = -2, not -1. Positions left of or above the origin thus round the same way as
// the others. d must be positive.
int32_t floor_div(int32_t v, int32_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

MonitorInfo make_monitor(std::string name, int32_t px, int32_t py, uint32_t pw, uint32_t ph, bool primary,
                         int scale) {
  MonitorInfo m;
  m.name = std::move(name);
  m.px = px;
  m.py = py;
  m.pwidth = pw;
  m.pheight = ph;
  m.x = floor_div(px, scale);
  m.y = floor_div(py, scale);
  m.width = pw / static_cast<uint32_t>(scale);
  m.height = ph / static_cast<uint32_t>(scale);
  m.scale = static_cast<float>(scale);
  m.primary = primary;
  return m;
}

bool randr_1_5(xcb_connection_t* c) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
  // Comes before the version query because XCB shuts the connection down when a request names an
  // absent extension.
  if (!ext || !ext->present) return false;
  auto v = take_reply(c, xcb_randr_query_version(c, 1, 5), xcb_randr_query_version_reply);
  return v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
}

}  // namespace

Result<std::vector<MonitorInfo>> read_monitors(xcb_connection_t* c, const xcb_screen_t* screen, int scale) {
  // Keeps the divisions in make_monitor away from zero and negative divisors.
  if (scale < 1) scale = 1;
  std::vector<MonitorInfo> out;
  if (randr_1_5(c)) {
    XcbError error;
    auto reply = take_reply(c, xcb_randr_get_monitors(c, screen->root, 1), xcb_randr_get_monitors_reply, &error);
    if (!reply) return err("RandR monitor list: " + (error ? describe_x_error(*error) : std::string("no answer")));

    std::vector<xcb_get_atom_name_cookie_t> names;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
      // All name requests go out before an answer is read, which saves a round trip per monitor.
      names.push_back(xcb_get_atom_name(c, it.data->name));
    }
    size_t i = 0;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it), ++i) {
      const xcb_randr_monitor_info_t& m = *it.data;
      std::string name;
      // Read before the size check, so a skipped monitor's reply is collected too. A failed lookup
      // leaves the name empty and keeps the monitor.
      if (auto n = take_reply(c, names[i], xcb_get_atom_name_reply)) {
        name.assign(xcb_get_atom_name_name(n.get()), xcb_get_atom_name_name_length(n.get()));
      }
      if (m.width == 0 || m.height == 0) continue;
      out.push_back(make_monitor(std::move(name), m.x, m.y, m.width, m.height, m.primary != 0, scale));
    }
  }
  if (out.empty()) {
    const auto size = root_size(c, screen->root);
    if (!size) return err("X server ekran o'lchamini bermadi");
    out.push_back(make_monitor("default", 0, 0, size->width, size->height, true, scale));
  }
  // Size and name break ties, so mirrored monitors at one position keep the same order whatever
  // the server sent.
  std::sort(out.begin(), out.end(), [](const MonitorInfo& a, const MonitorInfo& b) {
    return std::tie(a.px, a.py, a.pwidth, a.pheight, a.name) < std::tie(b.px, b.py, b.pwidth, b.pheight, b.name);
  });
  return out;
}

}  // namespace vorlek
