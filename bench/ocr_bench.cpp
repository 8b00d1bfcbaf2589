// Text recognition cost: `ocr_region` from the PNG payload to the answer (models loaded per call,
// as the command does), and where the time goes: model loading, the detector, the recogniser.
// Wall time and this process's CPU time (on a busy machine CPU time shows the work itself).
// Usage: ocr_bench [--runs N] PICTURE.png...   Prints medians; asserts nothing; needs no display.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "core/app.h"
#include "outputs/ocr.h"
#include "platform/linux/ocr/opencv_ocr_engine.h"
#include "platform/linux/shell/pixbuf_decoder.h"
#include "platform/linux/ocr/text_pipeline.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/png_codec.h"

using namespace vorlek;
using namespace vorlek::linux_platform;

namespace {

// A stopwatch that starts when constructed. Each lap() returns the wall and CPU seconds since the
// previous lap and restarts both.
struct Clock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = cpu_seconds();
  static double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Adds user and system time over all threads of the process, so CPU time can exceed wall time:
    // four busy threads can use up to 4 s in 1 s.
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  std::pair<double, double> lap() {
    const auto now = std::chrono::steady_clock::now();
    const double c = cpu_seconds();
    std::pair<double, double> r{std::chrono::duration<double>(now - wall).count(), c - cpu};
    // Restarts from the readings taken above, not from fresh ones, so no time is lost between
    // laps.
    wall = now;
    cpu = c;
    return r;
  }
};

/// Resident memory of this process in MiB.
double rss_mib() {
  auto status = read_text_file("/proc/self/status");
  if (!status) return 0;
  const auto at = status->find("VmRSS:");
  // Skips the six characters of "VmRSS:"; atof then passes over the blanks and stops at the unit.
  // The value is in kB, so 204800 gives 200 MiB. A missing entry gives 0.
  return at == std::string::npos ? 0 : std::atof(status->c_str() + at + 6) / 1024.0;
}

// With an even number of runs this is the upper middle value: 4 runs give index 2, the third
// smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The vectors gain one entry per run, while lines and columns are overwritten and hold the counts
// of the last run.
struct Stages {
  std::vector<double> load_wall, detect_wall, recognise_wall, total_wall, total_cpu;
  int lines = 0, columns = 0;
};

/// The engine's steps timed one by one, with the same files and settings.
void time_stages(const RgbaImage& picture, Stages& s) {
  const auto dir = built_ocr_model_dir();
  Clock clock;
  // The starting points are copied because lap() moves the clock's own, and the totals need the
  // original ones.
  const double cpu_start = clock.cpu;
  const auto wall_start = clock.wall;
  // Both networks are read again on every run, so loading gets a sample each time, as in a command
  // that loads its models per call.
  cv::dnn::Net det = cv::dnn::readNetFromONNX((dir / "text-detection.onnx").string());
  cv::dnn::Net rec = cv::dnn::readNetFromONNX((dir / "text-recognition.onnx").string());
  s.load_wall.push_back(clock.lap().first);
  std::vector<uint8_t> rgb = rgb_of_rgba(picture);
  // The Mat only points at rgb's memory, so rgb must stay alive and unresized while image is in
  // use. Making the RGB copy falls after the load lap and so counts as detection time.
  cv::Mat image(int(picture.height), int(picture.width), CV_8UC3, rgb.data());
  const DetectorInput input = detector_input(image);
  det.setInput(input.blob);
  const cv::Mat probability = det.forward();
  const auto boxes = text_boxes(probability, input, image.size());
  s.detect_wall.push_back(clock.lap().first);
  s.lines = int(boxes.size());
  s.columns = 0;
  for (const auto& box : boxes) {
    cv::Mat blob = recogniser_input(image, box);
    s.columns += blob.size[3];
    rec.setInput(blob);
    (void)rec.forward();
  }
  s.recognise_wall.push_back(clock.lap().first);
  s.total_wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count());
  s.total_cpu.push_back(Clock::cpu_seconds() - cpu_start);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    // Zero, negative or non-numeric counts become 1, so each median has at least one sample.
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else files.push_back(argv[i]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: ocr_bench [--runs N] PICTURE.png...\n");
    return 2;
  }
  // The decoder and the factory are declared before app, which keeps plain pointers to them, so
  // they outlive it.
  PixbufDecoder decoder;
  OpenCvOcrFactory ocr;
  App app;
  app.image_decoder = &decoder;
  app.ocr = &ocr;
  app.ocr_model_fallback_dir = built_ocr_model_dir();

  std::printf("OpenCV threads: %d\n", cv::getNumThreads());
  // Taken once, before the first picture. For later pictures the growth therefore includes what
  // earlier ones left in memory.
  const double rss_before = rss_mib();
  std::printf("%-22s %10s %9s %9s %8s %8s %9s %6s %8s\n", "picture", "size", "ocr_region", "cpu", "load",
              "detect", "recognise", "lines", "columns");
  for (const auto& file : files) {
    auto bytes = read_file_bytes(file);
    if (!bytes) {
      // An unreadable or undecodable picture is reported and skipped; the remaining ones still
      // run.
      std::printf("%s: %s\n", file.c_str(), bytes.error().c_str());
      continue;
    }
    // These pixels serve time_stages and the printed size; ocr_region gets the encoded file and
    // does its own decoding.
    auto picture = decode_png_rgba(*bytes);
    if (!picture) {
      std::printf("%s: %s\n", file.c_str(), picture.error().c_str());
      continue;
    }
    // Encoded once outside the loop, so the cost of making the payload stays out of the ocr_region
    // time.
    const std::string b64 = base64_encode(*bytes);
    std::vector<double> wall, cpu;
    for (int r = 0; r < runs; ++r) {
      Clock clock;
      auto text = ocr_region(app, b64);
      auto [w, c] = clock.lap();
      if (!text) std::printf("%s: %s\n", file.c_str(), text.error().c_str());
      wall.push_back(w);
      cpu.push_back(c);
    }
    // Read before time_stages runs, so the networks loaded there for this picture do not count
    // towards it.
    const double rss_after_calls = rss_mib();
    Stages stages;
    for (int r = 0; r < runs; ++r) time_stages(*picture, stages);
    const auto name = std::filesystem::path(file).filename().string();
    const std::string size = std::to_string(picture->width) + "x" + std::to_string(picture->height);
    std::printf("%-22s %10s %8.2fs %8.2fs %7.2fs %7.2fs %8.2fs %6d %8d\n", name.c_str(), size.c_str(), median(wall),
                median(cpu), median(stages.load_wall), median(stages.detect_wall), median(stages.recognise_wall),
                stages.lines, stages.columns);
    std::printf("%-22s resident memory: %.0f MiB before any call, %.0f MiB after %d ocr_region calls\n", "",
                rss_before, rss_after_calls, runs);
  }
  return 0;
}
