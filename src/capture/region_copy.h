#pragma once
// Quick copy of an unannotated selection, cut out of the capture's own frozen picture: the
// page sends only the rectangle, never the pixels.
#include <cstdint>
#include <string>

#include "core/app.h"
#include "platform/screen.h"
#include "util/result.h"

namespace vorlek {

/// The rectangle (picture pixels, clamped to the picture) cut out of the overlay `label`'s
/// frozen picture: the one it holds while open, else its scratch file.
Result<RgbaImage> crop_capture_region(App& app, const std::string& label, uint32_t x, uint32_t y, uint32_t width,
                                      uint32_t height);

/// Crops the overlay `label`'s picture to the rectangle (picture pixels, clamped to the picture),
/// puts the crop on the clipboard, then writes it as a new history file and announces the
/// change. Answers the history file's path as text.
Result<std::string> copy_capture_region(App& app, const std::string& label, uint32_t x, uint32_t y, uint32_t width,
                                        uint32_t height);

}  // namespace vorlek
