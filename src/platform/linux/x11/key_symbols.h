#pragma once
// The server's keyboard mapping: keysym -> keycodes, and where NumLock sits.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vorlek {

class KeySymbolTable {
 public:
  explicit KeySymbolTable(xcb_connection_t* c);

  /// Every keycode that produces the keysym in any column, without repeats, ascending.
  std::vector<xcb_keycode_t> keycodes(xcb_keysym_t keysym) const;

  /// Takes a MappingNotify into account; true when the keyboard mapping itself changed.
  bool refresh(xcb_mapping_notify_event_t* event);

 private:
  struct Free {
    void operator()(xcb_key_symbols_t* s) const { xcb_key_symbols_free(s); }
  };
  std::unique_ptr<xcb_key_symbols_t, Free> syms_;
};

/// The modifier bit NumLock is mapped to (0 when it is on none).
uint16_t numlock_mask(xcb_connection_t* c, const KeySymbolTable& table);

}  // namespace vorlek
