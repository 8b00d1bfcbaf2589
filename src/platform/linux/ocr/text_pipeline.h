#pragma once
// The steps of text recognition around the two networks (OpenCV types stay in the Linux
// platform library): the detector's input, its probability map turned into text boxes, a box's
// crop as the recogniser's input, and the recogniser's output decoded into characters.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vorlek::linux_platform {

/// The detector works on at most this long a side: OpenCV 4.6 crashes in the detector's last
/// transposed convolution on some larger inputs (2560×1440, 3840×2176), never up to 1920×1920.
inline constexpr int kDetectorMaxSide = 1920;
inline constexpr int kRecogniserHeight = 48;
inline constexpr int kRecogniserMinWidth = 16;
/// Wider crops are squeezed to this width (a bound on memory and time per line).
inline constexpr int kRecogniserMaxWidth = 4096;

/// The picture inside a margin of its own background colour (the median of its edge pixels): text
/// that reaches the edge of a tight selection gets the surroundings the networks expect, and its
/// box is not cut off by the edge. The margin, at least 16 pixels, makes both sides multiples of
/// 32, so a picture up to the detector's limit reaches it pixel for pixel, unscaled.
cv::Mat with_background_margin(const cv::Mat& rgb);

struct DetectorInput {
  cv::Mat blob;           // 1×3×H×W float, H and W multiples of 32
  double scale_x = 1.0;   // detector pixels per picture pixel
  double scale_y = 1.0;
};

/// `rgb`: the picture, CV_8UC3 in RGB order.
DetectorInput detector_input(const cv::Mat& rgb);

/// Text boxes (picture coordinates, clipped to the picture) from the detector's 1×1×H×W
/// probability map.
std::vector<cv::Rect> text_boxes(const cv::Mat& probability, const DetectorInput& input, cv::Size picture);

/// The recogniser's 1×3×48×W input for one box of the picture.
cv::Mat recogniser_input(const cv::Mat& rgb, const cv::Rect& box);

struct DecodedLine {
  std::string text;
  double confidence = 0;  // mean highest probability of the emitted characters
};

/// Greedy CTC over the 1×T×C output: class 0 is the blank, class i the character i-1.
DecodedLine decode_ctc(const cv::Mat& output, const std::vector<std::string>& characters);

}  // namespace vorlek::linux_platform
