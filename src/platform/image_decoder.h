#pragma once
// Decoding of picture formats other than PNG (PNG has its own fast path in util/png_codec).
#include <cstdint>
#include <vector>

#include "platform/screen.h"
#include "util/result.h"

namespace vorlek {

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  virtual Result<RgbaImage> decode(const std::vector<uint8_t>& bytes) = 0;
};

}  // namespace vorlek
