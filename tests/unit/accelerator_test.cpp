/*
 * Runs parse_accelerator over two tables: texts that must give an exact modifier mask and keysym,
 * and texts that must be refused with an error quoting them. The accepted rows mix aliases, letter
 * case, blanks around the parts and two spellings of one key, such as 2 and Digit2. Each loop
 * prints the text on failure, so a new spelling needs only a new row.
 */
#include "hotkeys/accelerator.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

namespace vorlek {
namespace {

struct Parsed {
  const char* text;
  uint16_t modifiers;
  uint32_t keysym;
};

TEST(ParseAccelerator, AcceptsModifiersAndKeys) {
  // Letters expect the lower-case keysym whatever the case of the text: Command+A gives XK_a, and
  // Shift shows up only in the mask. CmdOrCtrl means Control here, while Cmd alone means Super.
  // PrintScreen must parse with no modifier.
  const Parsed cases[] = {
      {"Cmd+Shift+2", kModSuper | kModShift, XK_2},
      {"Super+Shift+1", kModSuper | kModShift, XK_1},
      {"Command+A", kModSuper, XK_a},
      {"Meta+a", kModSuper, XK_a},
      {"Ctrl+Alt+K", kModControl | kModAlt, XK_k},
      {"control+option+shift+z", kModControl | kModAlt | kModShift, XK_z},
      {"CmdOrCtrl+C", kModControl, XK_c},
      {" Ctrl + Alt + Delete ", kModControl | kModAlt, XK_Delete},
      {"PrintScreen", 0, XK_Print},
      {"Ctrl+Alt+PrintScreen", kModControl | kModAlt, XK_Print},
      {"Alt+F1", kModAlt, XK_F1},
      {"Alt+F24", kModAlt, XK_F24},
      {"Shift+F12", kModShift, XK_F12},
      {"Ctrl+Space", kModControl, XK_space},
      {"Ctrl+Enter", kModControl, XK_Return},
      {"Alt+Tab", kModAlt, XK_Tab},
      {"Shift+Escape", kModShift, XK_Escape},
      {"Ctrl+Backspace", kModControl, XK_BackSpace},
      {"Ctrl+Insert", kModControl, XK_Insert},
      {"Ctrl+Home", kModControl, XK_Home},
      {"Ctrl+End", kModControl, XK_End},
      {"Ctrl+PageUp", kModControl, XK_Page_Up},
      {"Ctrl+PageDown", kModControl, XK_Page_Down},
      {"Alt+ArrowUp", kModAlt, XK_Up},
      {"Alt+Up", kModAlt, XK_Up},
      {"Alt+ArrowLeft", kModAlt, XK_Left},
      {"Alt+Right", kModAlt, XK_Right},
      {"Ctrl+Numpad0", kModControl, XK_KP_0},
      {"Ctrl+Numpad9", kModControl, XK_KP_9},
      {"Ctrl+NumpadAdd", kModControl, XK_KP_Add},
      {"Ctrl+NumpadSubtract", kModControl, XK_KP_Subtract},
      {"Ctrl+NumpadMultiply", kModControl, XK_KP_Multiply},
      {"Ctrl+NumpadDivide", kModControl, XK_KP_Divide},
      {"Ctrl+NumpadDecimal", kModControl, XK_KP_Decimal},
      {"Ctrl+NumpadEnter", kModControl, XK_KP_Enter},
      {"Ctrl+Minus", kModControl, XK_minus},
      {"Ctrl+Equal", kModControl, XK_equal},
      {"Ctrl+BracketLeft", kModControl, XK_bracketleft},
      {"Ctrl+BracketRight", kModControl, XK_bracketright},
      {"Ctrl+Backslash", kModControl, XK_backslash},
      {"Ctrl+Semicolon", kModControl, XK_semicolon},
      {"Ctrl+Quote", kModControl, XK_apostrophe},
      {"Ctrl+Comma", kModControl, XK_comma},
      {"Ctrl+Period", kModControl, XK_period},
      {"Ctrl+Slash", kModControl, XK_slash},
      {"Ctrl+Backquote", kModControl, XK_grave},
      {"Ctrl+-", kModControl, XK_minus},
      {"Cmd+KeyA", kModSuper, XK_a},
      {"Cmd+Shift+Digit2", kModSuper | kModShift, XK_2},
      {"SHIFT+CTRL+keyq", kModShift | kModControl, XK_q},
  };
  for (const Parsed& c : cases) {
    const auto parsed = parse_accelerator(c.text);
    // ASSERT ends the test before parsed-> is used on a result that holds an error.
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->keysym, c.keysym) << c.text;
  }
}

TEST(ParseAccelerator, RejectsWithMessageNamingTheText) {
  // Rows sit just outside the accepted forms: F1 to F24 exist, so F0, F25 and the zero-padded F01
  // fail; the key must come last, so A+Ctrl fails.
  const char* bad[] = {
      "",           "Ctrl+",       "Ctrl+Shift", "Ctrl++A", "Hyper+A",    "Ctrl+Foo",
      "Ctrl+F0",    "Ctrl+F25",    "Ctrl+F01",   "A+Ctrl",  "Ctrl+KeyAB", "Ctrl+Numpad10",
      "Ctrl+Digit", "Ctrl+Ä",
  };
  for (const char* text : bad) {
    const auto parsed = parse_accelerator(text);
    ASSERT_FALSE(parsed.ok()) << text;
    // The quotes keep the check meaningful for the empty text, where the message must still
    // contain a pair of quotes.
    std::string quoted = "\"";
    quoted.append(text).append("\"");
    EXPECT_NE(parsed.error().find(quoted), std::string::npos) << parsed.error();
  }
}

}  // namespace
}  // namespace vorlek
