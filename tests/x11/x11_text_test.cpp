/*
 * Checks how raw X property bytes become UTF-8, both from Latin-1 and from text that should be
 * UTF-8 already.
 */
#include "platform/linux/x11/x11_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlek {
namespace {

TEST(X11Text, Latin1BecomesUtf8) {
  EXPECT_EQ(latin1_to_utf8("B\xEAta \xFF"), "B\xC3\xAAta \xC3\xBF");
  // The NUL ends the text although the string goes on: of 5 characters, 2 remain.
  EXPECT_EQ(latin1_to_utf8(std::string("ab\0cd", 5)), "ab");
}

TEST(X11Text, InvalidUtf8IsReplacedValidKept) {
  // In these rows U+FFFD (EF BF BD) replaces each bad byte, not each bad sequence: the surrogate's
  // three bytes give three.
  const struct {
    std::string in, out;
  } cases[] = {
      {"Alfa \xE2\x9C\x93 \xF0\x9F\x93\xB7", "Alfa \xE2\x9C\x93 \xF0\x9F\x93\xB7"},  // kept as is
      {"a\xFFz", "a\xEF\xBF\xBDz"},                                               // stray byte
      {"a\xE2\x9C", "a\xEF\xBF\xBD\xEF\xBF\xBD"},                                 // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                   // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                   // surrogate
      {std::string("ti\0tle", 6), "ti"},                                          // NUL ends it
  };
  for (const auto& c : cases) EXPECT_EQ(property_text_utf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vorlek
