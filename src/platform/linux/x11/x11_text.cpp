/*
 * Converts window text bytes to UTF-8, with both functions stopping at the first NUL.
 */
#include "platform/linux/x11/x11_text.h"

#include "util/files.h"

#include <cstdint>

namespace vorlek {

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) break;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // 0x80 to 0xff take two bytes, the top two bits going into the first: 0xe9 becomes 0xc3
      // 0xa9.
      out.push_back(static_cast<char>(0xc0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
  return out;
}

std::string property_text_utf8(std::string_view bytes) {
  const auto nul = bytes.find('\0');
  return lossy_utf8(nul == std::string_view::npos ? bytes : bytes.substr(0, nul));
}

}  // namespace vorlek
