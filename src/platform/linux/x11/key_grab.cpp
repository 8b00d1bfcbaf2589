/*
 * Grabs a key combination once per lock state and undoes the set on failure. Both functions build
 * their list through lock_variants, so an ungrab with the same arguments covers exactly what the
 * grab asked for.
 */
#include "platform/linux/x11/key_grab.h"

#include <algorithm>

#include "platform/linux/x11/xcb_connection.h"

namespace vorlek {
namespace {

constexpr uint8_t kBadAccess = 10;

// X matches modifiers exactly, so each lock state needs its own grab. With Control = 4, Lock = 2
// and a NumLock mask of 16 this gives 4, 6, 20 and 22; with a mask of 0 the duplicates drop out
// and 4 and 6 remain.
std::vector<uint16_t> lock_variants(uint16_t modifiers, uint16_t numlock_mask) {
  std::vector<uint16_t> out;
  for (uint16_t extra : {uint16_t{0}, uint16_t{XCB_MOD_MASK_LOCK}, numlock_mask,
                         static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numlock_mask)}) {
    const auto m = static_cast<uint16_t>(modifiers | extra);
    if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
  }
  return out;
}

}  // namespace

Status grab_combination(xcb_connection_t* c, xcb_window_t root, uint16_t modifiers,
                        const std::vector<xcb_keycode_t>& keycodes, uint16_t numlock_mask, const std::string& name) {
  std::vector<xcb_void_cookie_t> cookies;
  for (xcb_keycode_t key : keycodes) {
    for (uint16_t m : lock_variants(modifiers, numlock_mask)) {
      cookies.push_back(xcb_grab_key_checked(c, 0, root, m, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
  }
  // Replies are checked after all requests are queued, which saves a round trip per grab.
  // BadAccess displaces an earlier error of another kind, since it selects the message below.
  XcbError first;
  for (auto cookie : cookies) {
    XcbError e(xcb_request_check(c, cookie));
    if (e && (!first || e->error_code == kBadAccess)) first = std::move(e);
  }
  if (!first) return {};
  // Ungrabbing only ever releases this client's own grabs, so the whole set can go.
  ungrab_combination(c, root, modifiers, keycodes, numlock_mask);
  if (first->error_code == kBadAccess) return err("HotKey already registered: " + name);
  return err("ushlab bo'lmadi " + name + ": " + describe_x_error(*first));
}

void ungrab_combination(xcb_connection_t* c, xcb_window_t root, uint16_t modifiers,
                        const std::vector<xcb_keycode_t>& keycodes, uint16_t numlock_mask) {
  for (xcb_keycode_t key : keycodes) {
    for (uint16_t m : lock_variants(modifiers, numlock_mask)) xcb_ungrab_key(c, key, root, m);
  }
  xcb_flush(c);
}

}  // namespace vorlek
