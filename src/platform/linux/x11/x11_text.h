#pragma once
// Text properties of X windows turned into valid UTF-8 (titles and class names reach JSON).
#include <string>
#include <string_view>

namespace vorlek {

/// ISO 8859-1 bytes (the ICCCM STRING type) as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

/// A text property as UTF-8: cut at the first NUL byte, invalid sequences replaced by U+FFFD.
std::string property_text_utf8(std::string_view bytes);

}  // namespace vorlek
