// Cutting a monitor's part out of a picture of the whole desktop.
#include <gtest/gtest.h>

#include "platform/linux/wayland/monitor_cut.h"

namespace vorlek::wayland {
namespace {

MonitorInfo monitor(int32_t x, int32_t y, uint32_t w, uint32_t h, float scale = 1.0f) {
  MonitorInfo m;
  m.name = "m";
  m.x = x;
  m.y = y;
  m.width = w;
  m.height = h;
  m.scale = scale;
  return m;
}

// Every pixel names its own position: R = x, G = y, B = 7, alpha 0 (so forcing it opaque shows).
RgbaImage positions(uint32_t w, uint32_t h) {
  RgbaImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &img.pixels[(size_t(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 7;
      p[3] = 0;
    }
  }
  return img;
}

struct CutCase {
  const char* what;
  std::vector<MonitorInfo> layout;
  size_t which;
  uint32_t picture_w, picture_h;
  uint32_t want_x, want_y, want_w, want_h;  // in picture pixels
};

TEST(MonitorCut, TakesEachMonitorsPartOfTheDesktopPicture) {
  const CutCase cases[] = {
      {"one monitor: the whole picture", {monitor(0, 0, 40, 30)}, 0, 40, 30, 0, 0, 40, 30},
      {"right of two side by side", {monitor(0, 0, 40, 30), monitor(40, 0, 20, 30)}, 1, 60, 30, 40, 0, 20, 30},
      {"lower of two, shorter than the layout", {monitor(0, 0, 40, 30), monitor(10, 30, 20, 10)}, 1, 40, 40,
       10, 30, 20, 10},
      {"negative origins: the layout's top-left is the picture's", {monitor(-40, -10, 40, 30), monitor(0, 0, 30, 20)},
       0, 70, 30, 0, 0, 40, 30},
      {"scale 2: logical units double in the picture", {monitor(0, 0, 40, 30, 2), monitor(40, 0, 20, 15, 2)}, 1, 120,
       60, 80, 0, 40, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RgbaImage desktop = positions(c.picture_w, c.picture_h);
    auto part = cut_monitor(desktop, c.layout, c.layout[c.which]);
    ASSERT_TRUE(part.ok()) << part.error();
    ASSERT_EQ(part->width, c.want_w);
    ASSERT_EQ(part->height, c.want_h);
    ASSERT_EQ(part->pixels.size(), size_t(c.want_w) * c.want_h * 4);
    // First and last pixel carry their place in the desktop picture; alpha is opaque.
    EXPECT_EQ(part->pixels[0], c.want_x);
    EXPECT_EQ(part->pixels[1], c.want_y);
    const uint8_t* last = &part->pixels[part->pixels.size() - 4];
    EXPECT_EQ(last[0], c.want_x + c.want_w - 1);
    EXPECT_EQ(last[1], c.want_y + c.want_h - 1);
    EXPECT_EQ(last[2], 7);
    EXPECT_EQ(last[3], 255);
  }
}

TEST(MonitorCut, RefusesPicturesThatDoNotMatchTheLayout) {
  const std::vector<MonitorInfo> two = {monitor(0, 0, 40, 30), monitor(40, 0, 40, 30)};
  // A picture of one monitor while the layout has two: the proportions differ.
  auto wrong = cut_monitor(positions(40, 30), two, two[1]);
  ASSERT_FALSE(wrong.ok());
  EXPECT_NE(wrong.error().find("mos emas"), std::string::npos) << wrong.error();

  EXPECT_FALSE(cut_monitor(RgbaImage{}, two, two[0]).ok());
  EXPECT_FALSE(cut_monitor(positions(80, 30), {}, two[0]).ok());
  // A monitor outside the listed layout has no part of the picture.
  auto outside = cut_monitor(positions(80, 30), two, monitor(200, 0, 10, 10));
  EXPECT_FALSE(outside.ok());
}

}  // namespace
}  // namespace vorlek::wayland
