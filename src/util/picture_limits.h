#pragma once
// How much picture the program takes in, from a file or from a page, before it spends memory
// on it. The caps sit far above any screenshot (an 8K multi-monitor desktop fits), so they only
// stop files and payloads that would otherwise exhaust memory or stall the command queue.
#include <cstdint>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorlek {

/// Largest picture file read or taken from a page: 256 MiB. A PNG of screen content at that
/// size holds far more than a 16384 × 16384 desktop; its data URL (a third larger) still fits
/// comfortably in a page.
inline constexpr uint64_t kMaxPictureBytes = 256ull << 20;
/// Largest picture decoded, in pixels: 16384 × 16384 (1 GiB as RGBA).
inline constexpr uint32_t kMaxPictureSide = 16384;
inline constexpr uint64_t kMaxPicturePixels = uint64_t(kMaxPictureSide) * kMaxPictureSide;
/// Length of the base64 text of a kMaxPictureBytes picture.
inline constexpr uint64_t kMaxPayloadChars = (kMaxPictureBytes + 2) / 3 * 4;

/// Refuses a picture of more than kMaxPicturePixels pixels, before any pixel memory is taken.
Status check_picture_pixels(uint64_t width, uint64_t height);
/// Refuses a base64 text longer than kMaxPayloadChars.
Status check_payload_length(std::string_view base64);
/// A page's `pngB64` payload: refused above the cap before decoding, then decoded strictly.
/// Every command taking a picture from a page uses this.
Result<std::vector<uint8_t>> decode_picture_payload(std::string_view base64);

}  // namespace vorlek
