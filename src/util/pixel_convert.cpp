/*
 * Turns rows of masked pixels into packed RGBA. convert_to_rgba validates the layout, has describe
 * turn each mask into a shift and a width, and then picks a loop. 32-bit pixels with byte-aligned
 * channels take the fast one; other layouts are assembled byte by byte.
 */
#include "util/pixel_convert.h"

#include <bit>
#include <cstring>
#include <string>

namespace vorlek {
namespace {

constexpr bool kHostLittle = std::endian::native == std::endian::little;

struct Channel {
  uint32_t mask = 0;
  unsigned shift = 0;
  unsigned bits = 0;
};

bool describe(uint32_t mask, uint32_t bits_per_pixel, Channel& out) {
  if (mask == 0) return false;
  const unsigned shift = std::countr_zero(mask);
  const unsigned bits = std::popcount(mask);
  if (shift + bits > bits_per_pixel) return false;
  // A mask with gaps fails: 0x5 has two bits set, but 5 is not 3. The case of 32 bits stands apart
  // because shifting a 32-bit value by 32 is undefined.
  if ((mask >> shift) != (bits == 32 ? ~0u : (1u << bits) - 1)) return false;  // not contiguous
  out = Channel{mask, shift, bits};
  return true;
}

// The common case: 32-bit pixels with 8-bit, byte-aligned channels. Kept branch-free with
// loop-invariant shifts so GCC vectorises it at -O3; inlined into the dispatcher, GCC 12
// leaves it scalar, hence noinline.
[[gnu::noinline]] void convert_bytes32(const uint8_t* src, size_t stride, uint32_t width, uint32_t height,
                                       unsigned rs, unsigned gs, unsigned bs, uint8_t* dst) {
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + y * stride;
    uint8_t* d = dst + size_t{y} * width * 4;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t v;
      std::memcpy(&v, s + size_t{x} * 4, 4);
      const uint32_t r = (v >> rs) & 0xff;
      const uint32_t g = (v >> gs) & 0xff;
      const uint32_t b = (v >> bs) & 0xff;
      // The word is built so that its bytes in memory come out as R, G, B, 255 on either kind of
      // host.
      const uint32_t out = kHostLittle ? (r | g << 8 | b << 16 | 0xff000000u) : (r << 24 | g << 16 | b << 8 | 0xffu);
      std::memcpy(d + size_t{x} * 4, &out, 4);
    }
  }
}

uint8_t to_8bit(uint32_t value, const Channel& c) {
  const uint32_t v = (value & c.mask) >> c.shift;
  if (c.bits >= 8) return static_cast<uint8_t>(v >> (c.bits - 8));
  const uint32_t max = (1u << c.bits) - 1;
  // Adding half of `max` rounds to the nearest value: for 5 bits, 16 becomes (4080 + 15) / 31 =
  // 132 and 31 becomes 255.
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

void convert_generic(const uint8_t* src, size_t stride, uint32_t width, uint32_t height, const PixelLayout& layout,
                     const Channel& r, const Channel& g, const Channel& b, uint8_t* dst) {
  const unsigned bytes = layout.bits_per_pixel / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + y * stride;
    uint8_t* d = dst + size_t{y} * width * 4;
    for (uint32_t x = 0; x < width; ++x, s += bytes, d += 4) {
      uint32_t v = 0;
      for (unsigned i = 0; i < bytes; ++i) {
        // With three bytes, the shifts run 16, 8, 0 when the highest byte comes first and 0, 8, 16
        // otherwise.
        const unsigned byte_shift = layout.msb_first ? 8 * (bytes - 1 - i) : 8 * i;
        v |= uint32_t{s[i]} << byte_shift;
      }
      d[0] = to_8bit(v, r);
      d[1] = to_8bit(v, g);
      d[2] = to_8bit(v, b);
      d[3] = 0xff;
    }
  }
}

bool byte_aligned_8bit(const Channel& c) { return c.bits == 8 && c.shift % 8 == 0; }

}  // namespace

Status convert_to_rgba(const uint8_t* src, size_t src_stride, uint32_t width, uint32_t height,
                       const PixelLayout& layout, uint8_t* dst) {
  const uint32_t bpp = layout.bits_per_pixel;
  if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    return err("unsupported pixel size: " + std::to_string(bpp) + " bits");
  }
  Channel r, g, b;
  if (!describe(layout.red_mask, bpp, r) || !describe(layout.green_mask, bpp, g) ||
      !describe(layout.blue_mask, bpp, b) || (r.mask & g.mask) || (r.mask & b.mask) || (g.mask & b.mask)) {
    return err("unsupported channel masks");
  }
  if (height > 0 && src_stride < size_t{width} * (bpp / 8)) return err("row stride shorter than a row");
  // Comes after the layout checks, so an empty picture with a bad layout still fails.
  if (width == 0 || height == 0) return {};

  if (bpp == 32 && byte_aligned_8bit(r) && byte_aligned_8bit(g) && byte_aligned_8bit(b)) {
    // Shifts into the value as a native load sees it.
    const bool native_order = layout.msb_first != kHostLittle;
    // When the source order differs from the host's, a native load sees the bytes reversed: red at
    // shift 16 is then found at 24 - 16 = 8. This works only for whole-byte channels, which the
    // condition above ensures.
    auto native = [&](unsigned shift) { return native_order ? shift : 24 - shift; };
    convert_bytes32(src, src_stride, width, height, native(r.shift), native(g.shift), native(b.shift), dst);
  } else {
    convert_generic(src, src_stride, width, height, layout, r, g, b, dst);
  }
  return {};
}

}  // namespace vorlek
