/*
 * Prepares pixels for the two networks and interprets what they return. The picture gets its
 * margin first; detector_input then scales it and records both factors, which text_boxes needs to
 * bring boxes from the probability map back to picture coordinates. Each box is cropped from that
 * same picture for the recogniser, whose output decode_ctc turns into text with a confidence.
 */
#include "platform/linux/ocr/text_pipeline.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace vorlek::linux_platform {

namespace {

constexpr float kBinaryThreshold = 0.3f;
constexpr double kBoxScoreThreshold = 0.6;
constexpr float kMinBoxSide = 3.0f;
constexpr double kUnclipRatio = 2.0;

// Nearest multiple of 32, but never 0: 100 gives 96, and 10 gives 32.
int round_to_32(double v) { return std::max(32, static_cast<int>(std::lround(v / 32.0)) * 32); }

/// Mean probability inside the contour.
double box_score(const cv::Mat& probability, const std::vector<cv::Point>& contour, const cv::Rect& bounds) {
  cv::Mat mask = cv::Mat::zeros(bounds.size(), CV_8U);
  std::vector<std::vector<cv::Point>> shifted(1);
  // The mask covers just the bounds, so the points are moved to its origin.
  for (const auto& p : contour) shifted[0].push_back(p - bounds.tl());
  cv::fillPoly(mask, shifted, cv::Scalar(1));
  return cv::mean(probability(bounds), mask)[0];
}

}  // namespace

cv::Mat with_background_margin(const cv::Mat& rgb) {
  constexpr int kMinMargin = 16;
  std::vector<uint8_t> channel[3];
  auto take = [&](int row, int col) {
    const auto& px = rgb.at<cv::Vec3b>(row, col);
    for (int c = 0; c < 3; ++c) channel[c].push_back(px[c]);
  };
  // Needs a picture with at least one pixel; the corners are sampled twice.
  for (int col = 0; col < rgb.cols; ++col) take(0, col), take(rgb.rows - 1, col);
  for (int row = 0; row < rgb.rows; ++row) take(row, 0), take(row, rgb.cols - 1);
  cv::Scalar background;
  for (int c = 0; c < 3; ++c) {
    // A partial sort is enough to put the median in its place; for an even count it is the upper
    // of the two middle values.
    auto middle = channel[c].begin() + channel[c].size() / 2;
    std::nth_element(channel[c].begin(), middle, channel[c].end());
    background[c] = *middle;
  }
  // A width of 100 becomes 163 / 32 * 32 = 160, with 30 pixels on each side. When the added width
  // is odd, the right side gets the extra pixel.
  const int width = (rgb.cols + 2 * kMinMargin + 31) / 32 * 32;
  const int height = (rgb.rows + 2 * kMinMargin + 31) / 32 * 32;
  const int left = (width - rgb.cols) / 2, top = (height - rgb.rows) / 2;
  cv::Mat padded;
  cv::copyMakeBorder(rgb, padded, top, height - rgb.rows - top, left, width - rgb.cols - left, cv::BORDER_CONSTANT,
                     background);
  return padded;
}

DetectorInput detector_input(const cv::Mat& rgb) {
  // Capped at 1, so small pictures are not enlarged by the scale.
  const double scale = std::min(1.0, double(kDetectorMaxSide) / std::max(rgb.cols, rgb.rows));
  // Rounding to 32 may go past the cap by up to 16 pixels; stay at or under it.
  int width = round_to_32(rgb.cols * scale), height = round_to_32(rgb.rows * scale);
  width = std::min(width, kDetectorMaxSide);
  height = std::min(height, kDetectorMaxSide);
  cv::Mat resized = rgb;
  if (width != rgb.cols || height != rgb.rows) cv::resize(rgb, resized, cv::Size(width, height), 0, 0, cv::INTER_AREA);

  // BGR order with ImageNet statistics, as the detector was trained.
  static const double kMean[3] = {0.485, 0.456, 0.406};
  static const double kStd[3] = {0.229, 0.224, 0.225};
  DetectorInput input;
  // Rounding makes the two factors differ: 2560×1440 becomes 1920×1088, which gives 0.75 across
  // and about 0.756 down.
  input.scale_x = double(width) / rgb.cols;
  input.scale_y = double(height) / rgb.rows;
  const int size[4] = {1, 3, height, width};
  input.blob.create(4, size, CV_32F);
  std::vector<cv::Mat> planes(3);
  cv::split(resized, planes);  // R, G, B
  for (int c = 0; c < 3; ++c) {
    // A header over one channel of the blob. Its size and type already match the result, so
    // convertTo writes straight into the blob instead of allocating elsewhere.
    cv::Mat plane(height, width, CV_32F, input.blob.ptr<float>(0, c));
    // Computes (x / 255 - mean) / std in one step; 2 - c puts blue first.
    planes[2 - c].convertTo(plane, CV_32F, 1.0 / (255.0 * kStd[c]), -kMean[c] / kStd[c]);
  }
  return input;
}

std::vector<cv::Rect> text_boxes(const cv::Mat& probability, const DetectorInput& input, cv::Size picture) {
  const int h = probability.size[2], w = probability.size[3];
  // Shares the network's output without a copy; the const_cast is there for the constructor, and
  // the data is only read.
  cv::Mat prob(h, w, CV_32F, const_cast<float*>(probability.ptr<float>()));
  cv::Mat binary = prob > kBinaryThreshold;
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);

  std::vector<cv::Rect> boxes;
  const cv::Rect whole(0, 0, picture.width, picture.height);
  for (const auto& contour : contours) {
    if (contour.size() < 4) continue;
    // The rotated rectangle supplies only the side lengths for the size test and the growth; the
    // resulting box is upright.
    const cv::RotatedRect rotated = cv::minAreaRect(contour);
    const float rw = rotated.size.width, rh = rotated.size.height;
    if (std::min(rw, rh) < kMinBoxSide) continue;
    const cv::Rect bounds = cv::boundingRect(contour) & cv::Rect(0, 0, w, h);
    if (bounds.empty() || box_score(prob, contour, bounds) < kBoxScoreThreshold) continue;
    // The map marks a shrunk text core; grow the box back by the DB unclip distance.
    const double d = double(rw) * rh * kUnclipRatio / (2.0 * (rw + rh));
    const double x0 = (bounds.x - d) / input.scale_x, y0 = (bounds.y - d) / input.scale_y;
    const double x1 = (bounds.x + bounds.width + d) / input.scale_x;
    const double y1 = (bounds.y + bounds.height + d) / input.scale_y;
    cv::Rect box(cv::Point(int(std::floor(x0)), int(std::floor(y0))), cv::Point(int(std::ceil(x1)), int(std::ceil(y1))));
    box &= whole;
    // The minimum also spares recogniser_input a division by a zero height.
    if (box.width >= 2 && box.height >= 2) boxes.push_back(box);
  }
  return boxes;
}

cv::Mat recogniser_input(const cv::Mat& rgb, const cv::Rect& box) {
  // A view into the picture; the box must lie inside it, which the clipping in text_boxes ensures.
  const cv::Mat crop = rgb(box);
  // Keeps the aspect ratio within the limits: 200×40 becomes 240 wide, while 4×100 would be 2 and
  // is raised to 16.
  int width = static_cast<int>(std::lround(double(box.width) * kRecogniserHeight / box.height));
  width = std::clamp(width, kRecogniserMinWidth, kRecogniserMaxWidth);
  cv::Mat resized;
  cv::resize(crop, resized, cv::Size(width, kRecogniserHeight), 0, 0, cv::INTER_LINEAR);
  const int size[4] = {1, 3, kRecogniserHeight, width};
  cv::Mat blob(4, size, CV_32F);
  std::vector<cv::Mat> planes(3);
  cv::split(resized, planes);  // R, G, B
  for (int c = 0; c < 3; ++c) {
    cv::Mat plane(kRecogniserHeight, width, CV_32F, blob.ptr<float>(0, c));
    planes[2 - c].convertTo(plane, CV_32F, 1.0 / 127.5, -1.0);  // BGR, (x − 127.5) / 127.5
  }
  return blob;
}

DecodedLine decode_ctc(const cv::Mat& output, const std::vector<std::string>& characters) {
  DecodedLine line;
  const int steps = output.size[1], classes = output.size[2];
  int previous = 0;
  double sum = 0;
  int emitted = 0;
  for (int t = 0; t < steps; ++t) {
    const float* p = output.ptr<float>(0, t);
    const int best = static_cast<int>(std::max_element(p, p + classes) - p);
    // Repeats collapse unless a blank lies between them: best classes 1, 1, 0, 1, 2 emit
    // characters 0, 0, 1.
    if (best != 0 && best != previous && best - 1 < static_cast<int>(characters.size())) {
      line.text += characters[best - 1];
      sum += p[best];
      ++emitted;
    }
    // Updated for blanks too, which is what lets a doubled letter through.
    previous = best;
  }
  line.confidence = emitted ? sum / emitted : 0;
  return line;
}

}  // namespace vorlek::linux_platform
