/*
 * Turns an encoded picture into text. recognise_picture_text loads both models, builds an engine
 * from them, decodes the picture to RGB and takes it through the engine's source, prepare and text
 * steps; the first failure ends the call with a prefix for the step. ocr_region wraps this with
 * base64 decoding before and the clipboard after.
 */
#include "outputs/ocr.h"

#include <system_error>

#include <fmt/format.h>

#include "outputs/clipboard_history.h"
#include "platform/clipboard.h"
#include "platform/ocr_engine.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/text.h"

namespace vorlek {

namespace fs = std::filesystem;

fs::path ocr_model_path(const App& app, const std::string& file_name) {
  if (app.paths.resource_dir) {
    const fs::path packaged = *app.paths.resource_dir / "resources" / file_name;
    // The error_code form does not throw: a path that cannot be examined counts as absent and
    // leads to the fallback folder.
    std::error_code ec;
    if (fs::exists(packaged, ec)) return packaged;
  }
  return app.ocr_model_fallback_dir / file_name;
}

std::vector<uint8_t> rgb_of_rgba(const RgbaImage& image) {
  // Widened before multiplying, so a large picture's pixel count is not computed in 32 bits. The
  // loop relies on `pixels` holding four bytes for each of them.
  const size_t count = size_t(image.width) * image.height;
  std::vector<uint8_t> rgb(count * 3);
  const uint8_t* src = image.pixels.data();
  uint8_t* dst = rgb.data();
  for (size_t i = 0; i < count; ++i, src += 4, dst += 3) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
  return rgb;
}

Result<std::string> recognise_picture_text(App& app, const std::vector<uint8_t>& picture) {
  if (!app.ocr) return err("ocr engine: no text recognition engine on this system");
  // Appended to the model names as it is, so any dot has to come with the extension.
  const std::string extension = app.ocr->model_file_extension();
  const fs::path detection_path = ocr_model_path(app, kDetectionModelName + extension);
  const fs::path recognition_path = ocr_model_path(app, kRecognitionModelName + extension);

  // Models come before the picture, so a missing model is reported even when the picture would not
  // decode either.
  auto detection = app.ocr->load_detection_model(detection_path);
  if (!detection) return err(fmt::format("detection model ({}): {}", path_to_text(detection_path), detection.error()));
  auto recognition = app.ocr->load_recognition_model(recognition_path);
  if (!recognition)
    return err(fmt::format("recognition model ({}): {}", path_to_text(recognition_path), recognition.error()));
  auto engine = app.ocr->create_engine(std::move(*detection), std::move(*recognition));
  if (!engine) return err(fmt::format("ocr engine: {}", engine.error()));

  auto image = decode_image(app, picture);
  if (!image) return err(fmt::format("rasm o'qish: {}", image.error()));
  const uint32_t width = image->width, height = image->height;
  std::vector<uint8_t> rgb = rgb_of_rgba(*image);
  image->pixels = {};  // the RGB copy is all the engine needs

  auto source = (*engine)->make_image_source(std::move(rgb), width, height);
  if (!source) return err(fmt::format("ocr input: {}", source.error()));
  auto input = (*engine)->prepare(**source);
  if (!input) return err(fmt::format("ocr prepare: {}", input.error()));
  auto text = (*engine)->get_text(**input);
  if (!text) return err(fmt::format("ocr get_text: {}", text.error()));
  return trim_white_space(*text);
}

Result<std::string> ocr_region(App& app, const std::string& png_b64) {
  auto bytes = base64_decode(png_b64);
  if (!bytes) return err(bytes.error());
  auto text = recognise_picture_text(app, *bytes);
  if (!text) return text;
  // Empty text leaves the clipboard alone, so a picture without text does not wipe what was copied
  // before.
  if (!text->empty() && app.clipboard) (void)app.clipboard->set_text(*text);  // the text is answered either way
  return text;
}

}  // namespace vorlek
