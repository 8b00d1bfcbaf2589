/*
 * Finds which keycodes yield a keysym, and from that which modifier bit NumLock holds.
 * KeySymbolTable owns the xcb-keysyms table; numlock_mask combines it with a modifier mapping
 * asked of the server on each call. After a mapping change, refresh has to come before the lookups
 * for them to see the new keys.
 */
#include "platform/linux/x11/key_symbols.h"

#include <X11/keysym.h>

#include <algorithm>

#include "platform/linux/x11/xcb_connection.h"

namespace vorlek {

KeySymbolTable::KeySymbolTable(xcb_connection_t* c) : syms_(xcb_key_symbols_alloc(c)) {}

std::vector<xcb_keycode_t> KeySymbolTable::keycodes(xcb_keysym_t keysym) const {
  std::vector<xcb_keycode_t> out;
  XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(syms_.get(), keysym));
  // The array ends with XCB_NO_SYMBOL and is null when no key has the keysym; the result is then
  // empty.
  for (const xcb_keycode_t* k = codes.get(); k && *k != XCB_NO_SYMBOL; ++k) out.push_back(*k);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool KeySymbolTable::refresh(xcb_mapping_notify_event_t* event) {
  return xcb_refresh_keyboard_mapping(syms_.get(), event) == 1;
}

uint16_t numlock_mask(xcb_connection_t* c, const KeySymbolTable& table) {
  auto map = take_reply(c, xcb_get_modifier_mapping(c), xcb_get_modifier_mapping_reply);
  if (!map) return 0;
  const auto numlock = table.keycodes(XK_Num_Lock);
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
  const int per_modifier = map->keycodes_per_modifier;
  for (int mod = 0; mod < 8; ++mod) {
    for (int k = 0; k < per_modifier; ++k) {
      // The mapping is eight rows of per_modifier entries, with 0 in unused slots. At 4 per row,
      // index 16 is in row 4, which gives the bit 1 << 4 = 16.
      const xcb_keycode_t code = codes[mod * per_modifier + k];
      if (code != 0 && std::find(numlock.begin(), numlock.end(), code) != numlock.end()) {
        return static_cast<uint16_t>(1u << mod);
      }
    }
  }
  return 0;
}

}  // namespace vorlek
