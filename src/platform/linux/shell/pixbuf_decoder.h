#pragma once
#include "platform/image_decoder.h"

namespace vorlek::linux_platform {
/// Any picture format GdkPixbuf has a loader for (JPEG, GIF, BMP, WebP, ...).
class PixbufDecoder : public ImageDecoder {
 public:
  Result<RgbaImage> decode(const std::vector<uint8_t>& bytes) override;
};
}  // namespace vorlek::linux_platform
