#pragma once
// Text properties of X windows turned into valid UTF-8 (titles and class names reach JSON).
#include <string>
#include <string_view>

namespace vorlek {

/// ISO 8859-1 bytes (the ICCCM STRING type) as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

/// The bytes with every invalid UTF-8 sequence replaced by U+FFFD; stops at a NUL byte.
std::string lossy_utf8(std::string_view bytes);

}  // namespace vorlek
