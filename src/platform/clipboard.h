#pragma once
// The system clipboard. Pictures are offered as already-encoded PNG bytes so a paste never
// re-encodes them.
#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace vorlek {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  /// Offers `png` (a valid PNG of width × height pixels) as image/png.
  virtual Status set_png(std::vector<uint8_t> png, uint32_t width, uint32_t height) = 0;
  virtual Status set_text(const std::string& text) = 0;
};

}  // namespace vorlek
