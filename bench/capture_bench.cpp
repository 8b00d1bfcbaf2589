// Prints how long a screen grab and the RGBA conversion take on the current display.
// Built and run by bench/capture-bench.sh (one private Xvfb per screen size).
#include <xcb/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/linux/x11/shm_segment.h"
#include "platform/linux/x11/x11_screen_service.h"
#include "platform/linux/x11/xcb_connection.h"
#include "util/pixel_convert.h"

using namespace vorlek;

namespace {

constexpr int kRuns = 30;

// Median and minimum in milliseconds over kRuns calls, after one warm-up call.
void report(const char* what, const std::function<void()>& step) {
  // The warm-up result is thrown away, so first-use costs such as touching new memory do not enter
  // the figures.
  step();
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    step();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // After sorting, the front is the minimum and ms[15] of the 30 samples, the sixteenth smallest,
  // serves as the median.
  std::sort(ms.begin(), ms.end());
  std::printf("  %-40s %8.2f %8.2f\n", what, ms[ms.size() / 2], ms.front());
}

}  // namespace

int main() {
  auto conn = XcbConnection::open();
  if (!conn.ok()) {
    std::fprintf(stderr, "%s\n", conn.error().c_str());
    return 1;
  }
  xcb_connection_t* c = conn->get();
  const uint16_t w = conn->screen()->width_in_pixels, h = conn->screen()->height_in_pixels;
  const xcb_window_t root = conn->root();
  // Four bytes per pixel. Widening w first keeps the product out of int, which 65535 x 65535 would
  // overflow. A 1920 x 1080 screen needs 8294400 bytes.
  const size_t bytes = size_t{w} * h * 4;
  std::printf("screen %ux%u, %d runs: median / min ms\n", w, h, kRuns);

  // The segment is created and destroyed inside the step, so its setup and teardown are part of
  // the time. Waiting for the reply makes the step last until the server has answered.
  report("grab: MIT-SHM, new segment each time", [&] {
    auto seg = ShmSegment::create(c, bytes);
    free(xcb_shm_get_image_reply(
        c, xcb_shm_get_image(c, root, 0, 0, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg->id(), 0), nullptr));
  });
  // Lives until main returns: the next step grabs into it, and the conversions further down read
  // the picture left there.
  auto kept = ShmSegment::create(c, bytes);
  if (!kept.ok()) {
    std::fprintf(stderr, "%s\n", kept.error().c_str());
    return 1;
  }
  report("grab: MIT-SHM, segment kept", [&] {
    free(xcb_shm_get_image_reply(
        c, xcb_shm_get_image(c, root, 0, 0, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, kept->id(), 0), nullptr));
  });
  // Here the pixels travel inside the reply itself, which xcb allocates and the caller must free.
  report("grab: GetImage", [&] {
    free(xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, w, h, ~0u), nullptr));
  });

  const PixelLayout bgrx;  // Xvfb's 24-bit TrueColor
  // Allocated outside the step, so the first conversion figure leaves out the allocation and zero
  // filling that the second one includes.
  std::vector<uint8_t> reused(bytes);
  report("convert BGRX -> RGBA, buffer reused", [&] {
    (void)convert_to_rgba(kept->data(), size_t{w} * 4, w, h, bgrx, reused.data());
  });
  report("convert BGRX -> RGBA, new buffer", [&] {
    std::vector<uint8_t> out(bytes);
    (void)convert_to_rgba(kept->data(), size_t{w} * 4, w, h, bgrx, out.data());
  });

  for (auto [name, method] : {std::pair{"capture(): MIT-SHM", GrabMethod::SharedMemoryFirst},
                              std::pair{"capture(): GetImage", GrabMethod::GetImageOnly}}) {
    X11ScreenService service(1, method);
    const auto monitors = service.monitors();
    if (!monitors.ok()) {
      std::fprintf(stderr, "%s\n", monitors.error().c_str());
      return 1;
    }
    // The monitor list is fetched once before timing, so the samples cover capture() alone.
    report(name, [&] { (void)service.capture(monitors->front()); });
  }
  return 0;
}
