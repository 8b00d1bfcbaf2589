/*
 * Loads the detection and recognition networks and runs them over a picture. The factory turns
 * each file into its own model type, and create_engine moves both into one engine. A picture then
 * passes through make_image_source, prepare and get_text in that order: the detector finds boxes,
 * the recogniser reads each crop, and the surviving lines are joined in reading order. Exceptions
 * raised in loading a network, preparing or recognising are turned into error results by guarded.
 */
#include "platform/linux/ocr/opencv_ocr_engine.h"

#include <malloc.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>
#include <opencv2/dnn.hpp>

#include "platform/linux/ocr/onnx_metadata.h"
#include "platform/linux/ocr/reading_order.h"
#include "platform/linux/ocr/text_pipeline.h"
#include "util/files.h"

namespace vorlek::linux_platform {

namespace {

/// Recognised lines less sure than this are dropped (mostly shapes read as letters).
constexpr double kMinLineConfidence = 0.5;

// `err` is the bare description, while what() also carries the source position.
std::string cv_error_text(const cv::Exception& e) { return e.err.empty() ? std::string(e.what()) : e.err; }

/// Runs `work`, turning OpenCV's and the standard library's exceptions into error texts.
template <typename T, typename F>
Result<T> guarded(F&& work) {
  // The std::exception handler must stay last: the other two types derive from it and would be
  // caught there first.
  try {
    return work();
  } catch (const cv::Exception& e) {
    return err(cv_error_text(e));
  } catch (const std::bad_alloc&) {
    return err("out of memory");
  } catch (const std::exception& e) {
    return err(e.what());
  }
}

Result<std::vector<uint8_t>> read_model_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes;
  if (bytes->empty()) return err("the file is empty");
  return bytes;
}

Result<cv::dnn::Net> load_net(const std::vector<uint8_t>& bytes) {
  return guarded<cv::dnn::Net>([&] {
    cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Thrown rather than returned, because the lambda yields a plain Net; guarded turns it into an
    // error.
    if (net.empty()) throw std::runtime_error("the network is empty");
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
  });
}

// Empty lines are kept, because a line's position decides its class: "a\n\nb" gives "a", "", "b".
// A final line feed adds one empty entry, which counts in the class check of get_text.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

struct DetectionModel : OcrModel {
  cv::dnn::Net net;
};

struct RecognitionModel : OcrModel {
  cv::dnn::Net net;
  std::vector<std::string> characters;
};

struct ImageSource : OcrImageSource {
  std::vector<uint8_t> bytes;
  // Neither owns nor copies the pixels, so `bytes` must not be resized or replaced while this is
  // in use.
  cv::Mat rgb;  // a view of `bytes`
};

struct PreparedInput : OcrPreparedInput {
  cv::Mat rgb;  // the picture with its margin
  DetectorInput detector;
};

class OpenCvOcrEngine : public OcrEngine {
 public:
  OpenCvOcrEngine(std::unique_ptr<DetectionModel> detection, std::unique_ptr<RecognitionModel> recognition)
      : detection_(std::move(detection)), recognition_(std::move(recognition)) {}

  ~OpenCvOcrEngine() override {
    // Both networks must be gone before the trim; left to the member destructors, they would be
    // freed after it.
    detection_.reset();
    recognition_.reset();
    malloc_trim(0);  // the networks' buffers are large: give them back to the system now
  }

  Result<std::unique_ptr<OcrImageSource>> make_image_source(std::vector<uint8_t> rgb, uint32_t width,
                                                            uint32_t height) override {
    if (width == 0 || height == 0) return err(fmt::format("empty picture ({}×{})", width, height));
    // A side of exactly 32768 still passes. The limit keeps the int casts and the size product
    // below in range.
    if (width > uint32_t(1) << 15 || height > uint32_t(1) << 15)
      return err(fmt::format("picture too large ({}×{})", width, height));
    // Rows must be packed without padding: a 10×4 picture needs exactly 120 bytes.
    if (rgb.size() != size_t(width) * height * 3)
      return err(fmt::format("{} bytes for a {}×{} RGB picture", rgb.size(), width, height));
    auto source = std::make_unique<ImageSource>();
    source->bytes = std::move(rgb);
    source->rgb = cv::Mat(int(height), int(width), CV_8UC3, source->bytes.data());
    return std::unique_ptr<OcrImageSource>(std::move(source));
  }

  Result<std::unique_ptr<OcrPreparedInput>> prepare(const OcrImageSource& source) override {
    // The cast is unchecked: the source must come from this engine's make_image_source.
    const auto& image = static_cast<const ImageSource&>(source);
    return guarded<std::unique_ptr<OcrPreparedInput>>([&] {
      auto input = std::make_unique<PreparedInput>();
      // The margin step makes a new picture, so the prepared input does not depend on the source
      // staying alive.
      input->rgb = with_background_margin(image.rgb);
      input->detector = detector_input(input->rgb);
      return std::unique_ptr<OcrPreparedInput>(std::move(input));
    });
  }

  Result<std::string> get_text(OcrPreparedInput& prepared) override {
    auto& input = static_cast<PreparedInput&>(prepared);
    return guarded<std::string>([&] {
      // setInput and forward work on state inside the net, so two get_text calls on one engine
      // must not overlap.
      detection_->net.setInput(input.detector.blob);
      const cv::Mat probability = detection_->net.forward();
      // The boxes refer to the picture with its margin, not to the original. That suits both uses
      // here: cropping from the same picture and ordering by relative position.
      const auto boxes = text_boxes(probability, input.detector, input.rgb.size());
      std::vector<TextBox> lines;
      for (const auto& box : boxes) {
        recognition_->net.setInput(recogniser_input(input.rgb, box));
        const cv::Mat output = recognition_->net.forward();
        // The one extra class is the blank: 96 characters need 97 classes. With any other count
        // the indices would no longer match the list, so recognition stops instead of giving wrong
        // letters.
        if (output.dims != 3 || output.size[2] != int(recognition_->characters.size()) + 1)
          throw std::runtime_error(fmt::format("the recognition model answers {} classes for {} characters",
                                               output.dims == 3 ? output.size[2] : 0,
                                               recognition_->characters.size()));
        auto line = decode_ctc(output, recognition_->characters);
        // The box's margin sometimes reads as a space: an item carries none at its ends.
        const auto first = line.text.find_first_not_of(' ');
        // Drops lines that are empty or all spaces; a confidence of exactly 0.5 is kept.
        if (first == std::string::npos || line.confidence < kMinLineConfidence) continue;
        const auto last = line.text.find_last_not_of(' ');
        lines.push_back(TextBox{box.x, box.y, box.width, box.height, line.text.substr(first, last - first + 1)});
      }
      return text_in_reading_order(std::move(lines));
    });
  }

 private:
  std::unique_ptr<DetectionModel> detection_;
  std::unique_ptr<RecognitionModel> recognition_;
};

}  // namespace

std::filesystem::path built_ocr_model_dir() { return VORLEK_OCR_MODEL_DIR; }

Result<std::unique_ptr<OcrModel>> OpenCvOcrFactory::load_detection_model(const std::filesystem::path& path) {
  auto bytes = read_model_file(path);
  if (!bytes) return err(bytes.error());
  auto net = load_net(*bytes);
  if (!net) return err(net.error());
  auto model = std::make_unique<DetectionModel>();
  model->net = std::move(*net);
  return std::unique_ptr<OcrModel>(std::move(model));
}

Result<std::unique_ptr<OcrModel>> OpenCvOcrFactory::load_recognition_model(const std::filesystem::path& path) {
  auto bytes = read_model_file(path);
  if (!bytes) return err(bytes.error());
  // Read before the network is built, so a file without a character list fails early.
  auto metadata = onnx_metadata(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!metadata) return err(metadata.error());
  const auto list = metadata->find("character");
  if (list == metadata->end() || list->second.empty())
    return err("the model carries no character list (metadata \"character\")");
  auto net = load_net(*bytes);
  if (!net) return err(net.error());
  auto model = std::make_unique<RecognitionModel>();
  model->net = std::move(*net);
  model->characters = split_lines(list->second);
  return std::unique_ptr<OcrModel>(std::move(model));
}

Result<std::unique_ptr<OcrEngine>> OpenCvOcrFactory::create_engine(std::unique_ptr<OcrModel> detection,
                                                                   std::unique_ptr<OcrModel> recognition) {
  // The casts only look at the pointers. Ownership is released after both checks pass, so an early
  // return still frees both models.
  auto* det = dynamic_cast<DetectionModel*>(detection.get());
  auto* rec = dynamic_cast<RecognitionModel*>(recognition.get());
  if (!det) return err("the detection model was not loaded as one");
  if (!rec) return err("the recognition model was not loaded as one");
  detection.release();
  recognition.release();
  return std::unique_ptr<OcrEngine>(std::make_unique<OpenCvOcrEngine>(std::unique_ptr<DetectionModel>(det),
                                                                      std::unique_ptr<RecognitionModel>(rec)));
}

}  // namespace vorlek::linux_platform
