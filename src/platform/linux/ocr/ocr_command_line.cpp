/*
 * Runs one picture through recognition in a hand-built App that has just its paths, decoder, OCR
 * factory and model folder set.
 */
#include "platform/linux/ocr/ocr_command_line.h"

#include <cstdio>

#include <fmt/format.h>

#include "core/app.h"
#include "outputs/ocr.h"
#include "platform/linux/ocr/opencv_ocr_engine.h"
#include "platform/linux/shell/pixbuf_decoder.h"
#include "platform/linux/freedesktop/xdg_paths.h"
#include "util/files.h"

namespace vorlek::linux_platform {

int run_ocr_from_command_line(const std::string& file) {
  // Declared before `app`, which holds plain pointers to both, so they are destroyed after it.
  PixbufDecoder image_decoder;
  OpenCvOcrFactory ocr;
  App app;
  app.paths = xdg_app_paths();
  app.image_decoder = &image_decoder;
  app.ocr = &ocr;
  app.ocr_model_fallback_dir = built_ocr_model_dir();

  auto picture = read_file_bytes(file);
  if (!picture) {
    std::fprintf(stderr, "%s\n", fmt::format("rasm o'qish ({}): {}", file, picture.error()).c_str());
    return 1;
  }
  auto text = recognise_picture_text(app, *picture);
  if (!text) {
    std::fprintf(stderr, "%s\n", text.error().c_str());
    return 1;
  }
  // A picture without text prints nothing, yet still exits with 0.
  if (!text->empty()) std::fprintf(stdout, "%s\n", text->c_str());
  // Output is buffered, so a failed write may first show in the flush.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace vorlek::linux_platform
