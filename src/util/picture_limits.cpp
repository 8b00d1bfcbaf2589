/*
 * Applies the picture caps to pixel counts and base64 lengths, so that oversized input is refused
 * before it is decoded.
 */
#include "util/picture_limits.h"

#include <fmt/format.h>

#include "util/base64.h"

namespace vorlek {

// Only the product counts, not each side: 32768 × 8192 equals the cap of 268435456 pixels and
// passes.
Status check_picture_pixels(uint64_t width, uint64_t height) {
  // Both are at most 2^32 - 1, so the product cannot overflow 64 bits.
  if (width * height <= kMaxPicturePixels) return {};
  return err(fmt::format("rasm juda katta: {} × {} piksel (ko'pi bilan {} × {} = {} piksel)", width, height,
                         kMaxPictureSide, kMaxPictureSide, kMaxPicturePixels));
}

Status check_payload_length(std::string_view base64) {
  if (base64.size() <= kMaxPayloadChars) return {};
  return err(fmt::format("rasm juda katta: {} belgili base64 (ko'pi bilan {} belgi, {} MiB rasm)", base64.size(),
                         kMaxPayloadChars, kMaxPictureBytes >> 20));
}

Result<std::vector<uint8_t>> decode_picture_payload(std::string_view base64) {
  // The length is tested first because decoding allocates memory in proportion to the text.
  if (auto st = check_payload_length(base64); !st) return err(st.error());
  return base64_decode(base64);
}

}  // namespace vorlek
