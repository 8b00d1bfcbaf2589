/*
 * Turns a hotkey text into X11 modifier bits and one keysym. parse_accelerator splits the text at
 * "+", maps every part but the last through modifier_bit and the last through key_keysym, which
 * tries single characters, code names, numbered keys and finally a table. Names are lower-cased
 * before each lookup, while error messages quote the caller's spelling.
 */
#include "hotkeys/accelerator.h"

#include <X11/keysym.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vorlek {
namespace {

// Changes ASCII letters only, independent of the locale; other bytes pass through unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The result is a view into the caller's characters and is valid only as long as they are.
std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// "cmdorctrl" means Control here, while plain "cmd" means Super.
std::optional<uint16_t> modifier_bit(const std::string& name) {
  if (name == "cmd" || name == "command" || name == "super" || name == "meta") return kModSuper;
  if (name == "ctrl" || name == "control" || name == "cmdorctrl" || name == "commandorcontrol") return kModControl;
  if (name == "alt" || name == "option") return kModAlt;
  if (name == "shift") return kModShift;
  return std::nullopt;
}

struct NamedKey {
  const char* name;  // lower case
  uint32_t keysym;
};

// Names must be lower case, as key_keysym compares them with lower-cased input. Aliases such as
// "esc" and "escape" share a keysym. "plus" is the way to name that key, because a literal "+" is
// taken as a separator.
constexpr std::array kNamedKeys{
    NamedKey{"space", XK_space},
    NamedKey{"printscreen", XK_Print},
    NamedKey{"print", XK_Print},
    NamedKey{"enter", XK_Return},
    NamedKey{"return", XK_Return},
    NamedKey{"tab", XK_Tab},
    NamedKey{"escape", XK_Escape},
    NamedKey{"esc", XK_Escape},
    NamedKey{"backspace", XK_BackSpace},
    NamedKey{"delete", XK_Delete},
    NamedKey{"insert", XK_Insert},
    NamedKey{"home", XK_Home},
    NamedKey{"end", XK_End},
    NamedKey{"pageup", XK_Page_Up},
    NamedKey{"pagedown", XK_Page_Down},
    NamedKey{"arrowup", XK_Up},
    NamedKey{"arrowdown", XK_Down},
    NamedKey{"arrowleft", XK_Left},
    NamedKey{"arrowright", XK_Right},
    NamedKey{"up", XK_Up},
    NamedKey{"down", XK_Down},
    NamedKey{"left", XK_Left},
    NamedKey{"right", XK_Right},
    NamedKey{"numpadadd", XK_KP_Add},
    NamedKey{"numpadsubtract", XK_KP_Subtract},
    NamedKey{"numpadmultiply", XK_KP_Multiply},
    NamedKey{"numpaddivide", XK_KP_Divide},
    NamedKey{"numpaddecimal", XK_KP_Decimal},
    NamedKey{"numpadenter", XK_KP_Enter},
    NamedKey{"numpadequal", XK_KP_Equal},
    NamedKey{"minus", XK_minus},
    NamedKey{"equal", XK_equal},
    NamedKey{"plus", XK_plus},
    NamedKey{"bracketleft", XK_bracketleft},
    NamedKey{"bracketright", XK_bracketright},
    NamedKey{"backslash", XK_backslash},
    NamedKey{"semicolon", XK_semicolon},
    NamedKey{"quote", XK_apostrophe},
    NamedKey{"comma", XK_comma},
    NamedKey{"period", XK_period},
    NamedKey{"slash", XK_slash},
    NamedKey{"backquote", XK_grave},
};

// Number after `prefix` in [lo, hi], e.g. "f12" -> 12.
std::optional<unsigned> numbered(const std::string& name, std::string_view prefix, unsigned lo, unsigned hi) {
  // At most two characters may follow the prefix, which bounds n at 99 and rules out overflow.
  // "numpadadd" is too long and falls through to the table.
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 2 || !name.starts_with(prefix)) {
    return std::nullopt;
  }
  unsigned n = 0;
  for (char c : std::string_view(name).substr(prefix.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  // A lone zero stays valid, which "numpad0" needs; for "f0" the range check refuses it.
  if (name[prefix.size()] == '0' && name.size() > prefix.size() + 1) return std::nullopt;  // "f01"
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

std::optional<uint32_t> key_keysym(const std::string& name) {
  // A single printable character: letters and digits, and punctuation, whose Latin-1 keysyms
  // equal their character codes (letters as the unshifted, lower-case keysym).
  if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7f) return static_cast<uint32_t>(name[0]);
  // KeyboardEvent code names: "KeyA", "Digit2".
  if (name.size() == 4 && name.starts_with("key") && name[3] >= 'a' && name[3] <= 'z') return uint32_t(name[3]);
  if (name.size() == 6 && name.starts_with("digit") && name[5] >= '0' && name[5] <= '9') return uint32_t(name[5]);
  // Function keysyms are consecutive, so "f12" is XK_F1 + 11. A lone "f" never gets here: it was
  // already returned as a letter.
  if (auto n = numbered(name, "f", 1, 24)) return XK_F1 + (*n - 1);
  if (auto n = numbered(name, "numpad", 0, 9)) return XK_KP_0 + *n;
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) return k.keysym;
  }
  return std::nullopt;
}

Error invalid(std::string_view text, const std::string& why) {
  return err("invalid hotkey \"" + std::string(text) + "\": " + why);
}

}  // namespace

// "Ctrl+Alt+PrintScreen" gives three parts: the modifiers 4 | 8 = 12 and the keysym XK_Print.
Result<Accelerator> parse_accelerator(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t plus = text.find('+', start);
    // An empty text still yields one empty part, so parts.back() below is valid and the call ends
    // in "no key".
    parts.push_back(trim(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  Accelerator acc;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // "Ctrl++" splits into "Ctrl" and two empty parts and fails here, whereas "Ctrl+" has only an
    // empty last part and fails as "no key".
    if (parts[i].empty()) return invalid(text, "empty part");
    const auto bit = modifier_bit(lower(parts[i]));
    if (!bit) return invalid(text, "unknown modifier \"" + std::string(parts[i]) + "\"");
    // Bits are combined with OR, so order and repetition of modifiers do not matter.
    acc.modifiers |= *bit;
  }
  const std::string_view key = parts.back();
  if (key.empty()) return invalid(text, "no key");
  const std::string key_name = lower(key);
  // Tested before the key lookup so that "Ctrl+Shift" gets this message instead of "unknown key".
  if (modifier_bit(key_name)) return invalid(text, "no key besides the modifiers");
  const auto keysym = key_keysym(key_name);
  if (!keysym) return invalid(text, "unknown key \"" + std::string(key) + "\"");
  acc.keysym = *keysym;
  return acc;
}

}  // namespace vorlek
