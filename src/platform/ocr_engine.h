#pragma once
// The on-device text recognition engine, driven by a text-detection model and a
// text-recognition model loaded from files. Every step reports its own error text; the objects
// live only as long as the caller keeps them (nothing is cached between recognitions).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "util/result.h"

namespace vorlek {

/// A loaded model; only the factory that loaded it knows what is inside.
class OcrModel {
 public:
  virtual ~OcrModel() = default;
};

/// A picture as the engine takes it.
class OcrImageSource {
 public:
  virtual ~OcrImageSource() = default;
};

/// A picture made ready for recognition.
class OcrPreparedInput {
 public:
  virtual ~OcrPreparedInput() = default;
};

class OcrEngine {
 public:
  virtual ~OcrEngine() = default;
  /// `rgb`: 8-bit RGB, 3 bytes per pixel, rows top to bottom, no padding.
  virtual Result<std::unique_ptr<OcrImageSource>> make_image_source(std::vector<uint8_t> rgb, uint32_t width,
                                                                    uint32_t height) = 0;
  virtual Result<std::unique_ptr<OcrPreparedInput>> prepare(const OcrImageSource& source) = 0;
  /// The text of the whole picture: lines in reading order joined by a line feed.
  virtual Result<std::string> get_text(OcrPreparedInput& input) = 0;
};

/// Loads models and builds engines from them (the engine's default settings).
class OcrEngineFactory {
 public:
  virtual ~OcrEngineFactory() = default;
  /// The extension of the engine's model files, with its dot (".onnx").
  virtual std::string model_file_extension() const = 0;
  virtual Result<std::unique_ptr<OcrModel>> load_detection_model(const std::filesystem::path& path) = 0;
  virtual Result<std::unique_ptr<OcrModel>> load_recognition_model(const std::filesystem::path& path) = 0;
  virtual Result<std::unique_ptr<OcrEngine>> create_engine(std::unique_ptr<OcrModel> detection,
                                                           std::unique_ptr<OcrModel> recognition) = 0;
};

}  // namespace vorlek
