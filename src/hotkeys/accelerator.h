#pragma once
// Accelerator texts ("Cmd+Shift+2", "Ctrl+Alt+PrintScreen") parsed into X11 modifier bits and
// a keysym. Pure: no connection to a display.
#include <cstdint>
#include <string_view>

#include "util/result.h"

namespace vorlek {

// The core protocol's modifier bits. Super is taken to sit on Mod4, Alt on Mod1, as in every
// common keymap.
inline constexpr uint16_t kModShift = 1 << 0;
inline constexpr uint16_t kModControl = 1 << 2;
inline constexpr uint16_t kModAlt = 1 << 3;    // Mod1
inline constexpr uint16_t kModSuper = 1 << 6;  // Mod4

struct Accelerator {
  uint16_t modifiers = 0;
  uint32_t keysym = 0;
  bool operator==(const Accelerator&) const = default;
};

/// Modifier names and exactly one key joined by "+", case-insensitive, blanks around parts
/// ignored. Fails with a message that names the text.
Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace vorlek
