#pragma once
// Conversion of a server-side true-colour picture (any channel masks, byte order and pixel
// size) to tightly packed 8-bit RGBA with opaque alpha.
#include <cstddef>
#include <cstdint>

#include "util/result.h"

namespace vorlek {

/// How one pixel of the source is laid out: the value of `bits_per_pixel` bits read in the
/// given byte order, with each channel under its mask.
struct PixelLayout {
  uint32_t bits_per_pixel = 32;  // 8, 16, 24 or 32
  uint32_t red_mask = 0xff0000;
  uint32_t green_mask = 0x00ff00;
  uint32_t blue_mask = 0x0000ff;
  bool msb_first = false;  // byte order of the pixel value in memory
};

/// Converts `height` rows of `width` pixels, each row starting `src_stride` bytes after the
/// previous one, into `dst` (width * height * 4 bytes, rows packed). Channels narrower than
/// 8 bits are scaled to the full range; wider ones keep their top 8 bits. Fails when the
/// layout cannot describe a true-colour pixel.
Status convert_to_rgba(const uint8_t* src, size_t src_stride, uint32_t width, uint32_t height,
                       const PixelLayout& layout, uint8_t* dst);

}  // namespace vorlek
