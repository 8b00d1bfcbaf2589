/*
 * Runs the screen service against a live X server and compares its monitor list and captured
 * pixels with a state each test sets up itself. The monitor tests change the server's layout
 * through xrandr and put it back, so they share that state with every other test on the display
 * and can't run beside them. The pixel tests paint the root window over a second connection and
 * read it back through both grab methods. The last test starts a bare server of its own. The
 * expected numbers need a 1920x1080 screen whose output is called "screen".
 */
#include "platform/linux/x11/x11_screen_service.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <string>
#include <vector>

#include "x11_test_support.h"

namespace vorlek {
namespace {

using testing::run;

// Two monitors made with RandR 1.5 for one test, removed afterwards. The server lists the
// primary (right) one first.
class TwoMonitors {
 public:
  // The geometry reads width/mm x height/mm + x + y. Left takes over the real output, while Right
  // has none and is made primary by the asterisk, quoted to keep the shell from expanding it.
  TwoMonitors() {
    EXPECT_TRUE(run("xrandr --setmonitor Left 1000/254x1080/286+0+0 screen"));
    EXPECT_TRUE(run("xrandr --setmonitor '*Right' 920/243x700/185+1000+380 none"));
  }
  // Runs even when a failed ASSERT leaves the test early. A leftover monitor would break the tests
  // that expect exactly one.
  ~TwoMonitors() {
    run("xrandr --delmonitor Right");
    run("xrandr --delmonitor Left");
  }
};

TEST(X11ScreenServiceMonitors, SortedByPositionWithPixelAndLogicalGeometry) {
  TwoMonitors layout;
  struct Expect {
    const char* name;
    int32_t px, py;
    uint32_t pw, ph;
    bool primary;
  };
  // Left comes first here though the server lists Right first, so the order proves the sorting. At
  // scale 2, Right becomes 460x350 at 500,190; all the numbers are even, so halving loses nothing.
  const Expect expected[] = {{"Left", 0, 0, 1000, 1080, false}, {"Right", 1000, 380, 920, 700, true}};
  for (int scale : {1, 2}) {
    X11ScreenService service(scale);
    auto monitors = service.monitors();
    ASSERT_TRUE(monitors.ok()) << monitors.error();
    ASSERT_EQ(monitors->size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const MonitorInfo& m = (*monitors)[i];
      const Expect& e = expected[i];
      SCOPED_TRACE(::testing::Message() << "scale " << scale << ", monitor " << i);
      EXPECT_EQ(m.name, e.name);
      EXPECT_EQ(m.primary, e.primary);
      EXPECT_EQ(m.px, e.px);
      EXPECT_EQ(m.py, e.py);
      EXPECT_EQ(m.pwidth, e.pw);
      EXPECT_EQ(m.pheight, e.ph);
      EXPECT_EQ(m.x, e.px / scale);
      EXPECT_EQ(m.y, e.py / scale);
      EXPECT_EQ(m.width, e.pw / scale);
      EXPECT_EQ(m.height, e.ph / scale);
      EXPECT_EQ(m.scale, static_cast<float>(scale));
    }
  }
}

// Shrinking the screen turns its output off, so RandR lists no monitor: the root, at its
// current size rather than the size at connection time, stands in.
TEST(X11ScreenServiceMonitors, ResizedScreenWithoutMonitorsIsOneRootMonitor) {
  X11ScreenService service;
  ASSERT_TRUE(service.monitors().ok());  // connected at 1920x1080
  run("xrandr --fb 1024x768 2>/dev/null");
  auto monitors = service.monitors();
  // The capture has to happen while the screen is still small. If listing failed, its error is
  // passed on instead of calling front() on a missing list.
  auto image = monitors.ok() ? service.capture(monitors->front()) : Result<RgbaImage>(err(monitors.error()));
  // The screen is restored before the results are checked, because a failed ASSERT returns at once
  // and would leave later tests with a 1024x768 screen.
  ASSERT_TRUE(run("xrandr --fb 1920x1080 && xrandr --output screen --auto"));

  ASSERT_TRUE(monitors.ok()) << monitors.error();
  ASSERT_EQ(monitors->size(), 1u);
  EXPECT_EQ(monitors->front().pwidth, 1024u);
  EXPECT_EQ(monitors->front().pheight, 768u);
  EXPECT_TRUE(monitors->front().primary);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width, 1024u);
  EXPECT_EQ(image->height, 768u);
}

// A known pattern painted straight onto the root window.
class PaintedRoot : public ::testing::TestWithParam<GrabMethod> {
 protected:
  static constexpr int32_t kX = 101, kY = 53;
  static constexpr uint32_t kW = 301, kH = 203;

  // Each channel has its own formula, cut to 8 bits, so swapped channels or shifted rows show up.
  // At x = 40, y = 10, red is 290 - 256 = 34, green is 40 ^ 30 = 54 and blue is 405 - 256 = 149.
  static uint8_t red(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 7 + y); }
  static uint8_t green(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x ^ (y * 3)); }
  static uint8_t blue(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * y + 5); }

  void SetUp() override {
    const xcb_setup_t* setup = xcb_get_setup(conn_.get());
    const xcb_screen_t* screen = conn_.screen();
    // The pixel words are sent as raw memory, so the pattern is right only for this depth and byte
    // order. A failure here also skips the test body.
    ASSERT_EQ(screen->root_depth, 24);
    ASSERT_EQ(setup->image_byte_order, XCB_IMAGE_ORDER_LSB_FIRST);
    // Pixel values written as 0x00RRGGBB words, the layout of Xvfb's 24-bit TrueColor visual.
    const xcb_gcontext_t gc = xcb_generate_id(conn_.get());
    xcb_create_gc(conn_.get(), gc, screen->root, 0, nullptr);
    // A band of 40 rows is 40 * 301 * 4 = 48160 bytes, which keeps each request small. 203 rows
    // make five full bands and a last one of 3.
    const uint32_t rows_per_request = 40;
    for (uint32_t y0 = 0; y0 < kH; y0 += rows_per_request) {
      const uint32_t rows = std::min(rows_per_request, kH - y0);
      std::vector<uint32_t> words(size_t{kW} * rows);
      for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
          words[y * kW + x] = uint32_t{red(x, y0 + y)} << 16 | uint32_t{green(x, y0 + y)} << 8 | blue(x, y0 + y);
        }
      }
      xcb_put_image(conn_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, gc, kW, rows, kX, kY + y0, 0, 24,
                    words.size() * 4, reinterpret_cast<const uint8_t*>(words.data()));
    }
    xcb_free_gc(conn_.get(), gc);
    // The service captures over its own connection, and X keeps requests in order only within one
    // connection. Without this wait the capture could come before the painting.
    testing::sync(conn_.get());
  }

  // Checks the pattern inside `image`, whose top-left is root pixel (ox, oy).
  static void expect_pattern(const RgbaImage& image, int32_t ox, int32_t oy) {
    for (uint32_t y = 0; y < kH; ++y) {
      for (uint32_t x = 0; x < kW; ++x) {
        // Moves from pattern to image coordinates. For the area capture the offsets cancel out; in
        // a 1920-wide capture from 0,0 the first pattern pixel is number 53 * 1920 + 101 = 101861.
        const uint8_t* p = &image.pixels[((size_t{y} + kY - oy) * image.width + x + kX - ox) * 4];
        ASSERT_EQ(p[0], red(x, y)) << x << "," << y;
        ASSERT_EQ(p[1], green(x, y)) << x << "," << y;
        ASSERT_EQ(p[2], blue(x, y)) << x << "," << y;
        ASSERT_EQ(p[3], 255) << x << "," << y;
      }
    }
  }

  // Checked after each capture, so a silent fallback to GetImage can't pass as a shared memory
  // grab.
  GrabPath expected_path() const {
    return GetParam() == GrabMethod::SharedMemoryFirst ? GrabPath::SharedMemory : GrabPath::GetImage;
  }

  XcbConnection conn_ = testing::test_connection();
};

// An area, the whole monitor, then the area again: the shared segment is made, grown and
// reused on the way.
TEST_P(PaintedRoot, CapturesAreasAndWholeMonitorPixelExact) {
  X11ScreenService service(1, GetParam());
  MonitorInfo area;
  area.px = kX;
  area.py = kY;
  area.pwidth = kW;
  area.pheight = kH;
  auto monitors = service.monitors();
  ASSERT_TRUE(monitors.ok()) << monitors.error();
  ASSERT_EQ(monitors->size(), 1u);
  const MonitorInfo whole = monitors->front();

  for (const MonitorInfo& m : {area, whole, area}) {
    auto image = service.capture(m);
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(service.last_grab_path(), expected_path());
    ASSERT_EQ(image->width, m.pwidth);
    ASSERT_EQ(image->height, m.pheight);
    ASSERT_EQ(image->pixels.size(), size_t{m.pwidth} * m.pheight * 4);
    expect_pattern(*image, m.px, m.py);
  }
  EXPECT_EQ(whole.pwidth, conn_.screen()->width_in_pixels);
  EXPECT_EQ(whole.pheight, conn_.screen()->height_in_pixels);
}

INSTANTIATE_TEST_SUITE_P(Methods, PaintedRoot,
                         ::testing::Values(GrabMethod::SharedMemoryFirst, GrabMethod::GetImageOnly),
                         [](const auto& info) {
                           // gtest allows only letters, digits and underscores in these names.
                           return info.param == GrabMethod::SharedMemoryFirst ? "SharedMemory" : "GetImage";
                         });

TEST(X11ScreenServiceCapture, AreaOutsideTheScreenFails) {
  X11ScreenService service;
  MonitorInfo beyond;
  // Columns 1900 to 1999 lie partly on a 1920-wide screen: such an area is refused, not clipped.
  beyond.px = 1900;
  beyond.py = 0;
  beyond.pwidth = 100;
  beyond.pheight = 100;
  auto image = service.capture(beyond);
  ASSERT_FALSE(image.ok());
  EXPECT_NE(image.error().find("not inside"), std::string::npos) << image.error();
}

// A server without MIT-SHM (as over ssh -X) and without RandR: the root is the one monitor,
// and the capture falls back to GetImage by itself.
TEST(X11ScreenServiceCapture, BareServerGivesRootMonitorAndGetImage) {
  const auto socket = [](int n) { return fmt::format("/tmp/.X11-unix/X{}", n); };
  // Looks for a free display number from 150 up. The lock file counts too, since it can exist
  // without a socket and would stop Xvfb from starting.
  int n = 150;
  while (std::filesystem::exists(socket(n)) || std::filesystem::exists(fmt::format("/tmp/.X{}-lock", n))) ++n;
  const std::string display = fmt::format(":{}", n);
  testing::ChildProcess server({"Xvfb", display, "-screen", "0", "640x480x24", "-extension", "MIT-SHM", "-extension", "RANDR",
                                "-nolisten", "tcp", "-noreset"});
  ASSERT_TRUE(server.started());
  // The socket appears only once the server is coming up; connecting before that would fail.
  ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(socket(n)); }));

  X11ScreenService service(1, GrabMethod::SharedMemoryFirst, display);
  auto monitors = service.monitors();
  ASSERT_TRUE(monitors.ok()) << monitors.error();
  ASSERT_EQ(monitors->size(), 1u);
  const MonitorInfo& m = monitors->front();
  EXPECT_TRUE(m.primary);
  EXPECT_EQ(m.px, 0);
  EXPECT_EQ(m.py, 0);
  EXPECT_EQ(m.pwidth, 640u);
  EXPECT_EQ(m.pheight, 480u);
  for (int i = 0; i < 2; ++i) {  // the second time without trying shared memory again
    auto image = service.capture(monitors->front());
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(service.last_grab_path(), GrabPath::GetImage);
    EXPECT_EQ(image->width, 640u);
    EXPECT_EQ(image->height, 480u);
  }
}

}  // namespace
}  // namespace vorlek
