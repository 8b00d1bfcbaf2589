#pragma once
// Passive grabs of one key combination on the root window.
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace vorlek {

/// Grabs `modifiers` + each keycode, also with CapsLock and NumLock on, so that the lock
/// states do not stop the combination. All or nothing: when one grab fails the others are
/// released again. Another client's grab gives "HotKey already registered: <name>".
Status grab_combination(xcb_connection_t* c, xcb_window_t root, uint16_t modifiers,
                        const std::vector<xcb_keycode_t>& keycodes, uint16_t numlock_mask, const std::string& name);

void ungrab_combination(xcb_connection_t* c, xcb_window_t root, uint16_t modifiers,
                        const std::vector<xcb_keycode_t>& keycodes, uint16_t numlock_mask);

/// The modifier bits that only reflect lock states, to be ignored when matching events.
inline uint16_t lock_modifiers(uint16_t numlock_mask) {
  return static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numlock_mask);
}

}  // namespace vorlek
