#pragma once
// PNG through libspng: 8-bit encoding tuned for screenshots (fast deflate, SUB filter; RGB when
// the picture is opaque, RGBA otherwise) and decoding to RGBA.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "util/result.h"

namespace vorlek {

Result<std::vector<uint8_t>> encode_png_rgba(const RgbaImage& image);
/// A picture of more than kMaxPicturePixels pixels is refused from its header, before decoding.
Result<RgbaImage> decode_png_rgba(const uint8_t* data, size_t size);
inline Result<RgbaImage> decode_png_rgba(const std::vector<uint8_t>& bytes) {
  return decode_png_rgba(bytes.data(), bytes.size());
}
/// Width and height from the signature and IHDR, without decoding.
Result<std::pair<uint32_t, uint32_t>> png_dimensions(const uint8_t* data, size_t size);
bool looks_like_png(const uint8_t* data, size_t size);

/// Copies a rectangle (clamped by the caller) out of a picture.
RgbaImage crop_rgba(const RgbaImage& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

}  // namespace vorlek
