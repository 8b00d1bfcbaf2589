#pragma once
// Text recognition with OpenCV's dnn module: a DB text detector and a CTC line recogniser
// (PP-OCRv4 networks in ONNX). The recognition file carries its character list in its metadata
// under "character", one character per line in class order after the blank.
#include "platform/ocr_engine.h"

namespace vorlek::linux_platform {

/// The folder where this build put the two model files.
std::filesystem::path built_ocr_model_dir();

class OpenCvOcrFactory : public OcrEngineFactory {
 public:
  std::string model_file_extension() const override { return ".onnx"; }
  Result<std::unique_ptr<OcrModel>> load_detection_model(const std::filesystem::path& path) override;
  Result<std::unique_ptr<OcrModel>> load_recognition_model(const std::filesystem::path& path) override;
  Result<std::unique_ptr<OcrEngine>> create_engine(std::unique_ptr<OcrModel> detection,
                                                   std::unique_ptr<OcrModel> recognition) override;
};

}  // namespace vorlek::linux_platform
