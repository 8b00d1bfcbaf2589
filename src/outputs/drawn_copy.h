#pragma once
// The editor's Copy without a rendered picture: the page sends only what it drew (a transparent
// layer, or nothing), and the picture under it comes from the core's own copy, composed here,
// then copied to the clipboard and saved to the history like any copy.
#include <cstdint>
#include <string>

#include "core/app.h"
#include "platform/screen.h"
#include "util/result.h"

namespace vorlek {

/// What the page drew: a PNG with straight (not premultiplied) alpha, its top-left corner at
/// (x, y) in the picture's pixels; an empty payload when nothing is drawn.
struct DrawnLayer {
  std::string png_b64;
  int64_t x = 0;
  int64_t y = 0;
};

/// Draws `layer` over `picture` with its top-left corner at (x, y): source over, rounded to the
/// nearest value. Whatever falls outside the picture is left out.
void draw_over(RgbaImage& picture, const RgbaImage& layer, int64_t x, int64_t y);

/// The editor window's picture with the drawing on top: on the clipboard first, then in the
/// history. Answers the history file's path.
Result<std::string> copy_editor_drawing(App& app, const DrawnLayer& drawn);

/// A region of a capture's monitor picture (picture pixels, as for a quick copy) with the
/// drawing on top: on the clipboard first, then in the history. Answers the history file's path.
Result<std::string> copy_capture_drawing(App& app, const std::string& label, uint32_t x, uint32_t y, uint32_t width,
                                         uint32_t height, const DrawnLayer& drawn);

}  // namespace vorlek
