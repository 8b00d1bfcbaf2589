/*
 * Drives copy_capture_region through a TestApp whose screen, clipboard and event sink are fakes,
 * while the scratch and history files are real. Each test first captures one monitor, which puts a
 * record called overlay-0 in the capture store, then asks for a rectangle of it and checks the
 * clipboard, the history folder or the events sent. The record's picture stays in memory until
 * close_overlays; after that the copy depends on the PNG file the record points to.
 */
#include <gtest/gtest.h>

#include "capture/capture_flow.h"
#include "capture/region_copy.h"
#include "core/settings.h"
#include "unit/fakes.h"
#include "util/files.h"
#include "util/png_codec.h"

using namespace vorlek;
using vorlek::testing::test_picture;
using vorlek::testing::TestApp;

namespace {

/// One monitor of `logical_w` × `logical_h` points whose picture is `scale` times larger.
void capture_one_monitor(TestApp& t, uint32_t logical_w, uint32_t logical_h, uint32_t scale) {
  Settings s = load_settings(t.app);
  s.capture_mode = "region";
  s.quick_copy = true;
  s.save_dir = (t.root / "history").string();
  ASSERT_TRUE(persist_settings(t.app, s).ok());
  // Logical size and pixel size differ by the scale: 40 × 30 points at scale 2 give a picture of
  // 80 × 60 pixels. The crop rectangles in the tests are in picture pixels, not points.
  MonitorInfo m;
  m.width = logical_w;
  m.height = logical_h;
  m.scale = static_cast<float>(scale);
  m.pwidth = logical_w * scale;
  m.pheight = logical_h * scale;
  t.screen.mons = {m};
  t.screen.fallback = test_picture(m.pwidth, m.pheight);
  ASSERT_TRUE(do_capture(t.app, true).ok());
}

// Uses EXPECT because ASSERT cannot leave a function that returns a value. A failed decode yields
// an empty image, which the caller's size checks then report as well.
RgbaImage decoded(const std::vector<uint8_t>& png) {
  auto image = decode_png_rgba(png);
  EXPECT_TRUE(image.ok()) << image.error();
  return image ? std::move(image.value()) : RgbaImage{};
}

}  // namespace

TEST(CopyCaptureRegion, CropsThePictureExactlyToClipboardAndHistory) {
  struct Case {
    const char* name;
    uint32_t scale;
    bool overlays_closed;  // the picture then comes from the scratch file
    // Clamping by example: x = 35 with w = 50 in a picture 40 pixels wide leaves 5 columns, and a
    // start at 500, 500 in an 80 × 60 picture moves to 79, 59 and leaves one pixel.
    uint32_t x, y, w, h;
    uint32_t ex, ey, ew, eh;  // the crop expected after clamping
  };
  const Case cases[] = {
      {"scale 1", 1, false, 3, 4, 10, 7, 3, 4, 10, 7},
      {"scale 2", 2, false, 7, 9, 21, 13, 7, 9, 21, 13},
      {"clamped to the picture", 1, false, 35, 28, 50, 50, 35, 28, 5, 2},
      {"beyond the picture: last column and row", 2, false, 500, 500, 4, 4, 79, 59, 1, 1},
      {"from the scratch file", 2, true, 1, 2, 30, 20, 1, 2, 30, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    capture_one_monitor(t, 40, 30, c.scale);
    if (c.overlays_closed) close_overlays(t.app);
    auto path = copy_capture_region(t.app, "overlay-0", c.x, c.y, c.w, c.h);
    ASSERT_TRUE(path.ok()) << path.error();

    // The picture is generated again and cropped directly, which gives a reference that has not
    // passed through a PNG or the scratch file.
    const RgbaImage expected = crop_rgba(test_picture(40 * c.scale, 30 * c.scale), c.ex, c.ey, c.ew, c.eh);
    const RgbaImage on_clipboard = decoded(t.clipboard.png);
    EXPECT_EQ(on_clipboard.width, c.ew);
    EXPECT_EQ(on_clipboard.height, c.eh);
    EXPECT_EQ(on_clipboard.pixels, expected.pixels);
    EXPECT_EQ(t.clipboard.width, c.ew);
    EXPECT_EQ(t.clipboard.height, c.eh);

    auto saved = read_file_bytes(*path);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(*saved, t.clipboard.png);  // the same bytes in the history file
    EXPECT_EQ(std::filesystem::path(*path).parent_path(), t.root / "history");
    EXPECT_EQ(t.events.names().back(), "vorlek://history-changed");
  }
}

TEST(CopyCaptureRegion, ClipboardBeforeHistory) {
  TestApp t;
  capture_one_monitor(t, 40, 30, 1);
  // Starts as true so that the test also fails if the clipboard is never set and the callback does
  // not run.
  bool history_written_at_copy = true;
  t.clipboard.on_set = [&] {
    std::error_code ec;
    history_written_at_copy = std::filesystem::exists(t.root / "history", ec) &&
                              !std::filesystem::is_empty(t.root / "history", ec);
  };
  ASSERT_TRUE(copy_capture_region(t.app, "overlay-0", 0, 0, 5, 5).ok());
  EXPECT_FALSE(history_written_at_copy);
}

TEST(CopyCaptureRegion, FailuresLeaveNoHistoryFile) {
  struct Case {
    const char* name;
    const char* label;
    uint32_t w, h;
    const char* refuse;
    bool save_dir_is_file;
    const char* error_starts;
  };
  const Case cases[] = {
      {"unknown label", "overlay-3", 5, 5, "", false, "holat topilmadi"},
      {"empty width", "overlay-0", 0, 5, "", false, "bo'sh tanlov"},
      {"empty height", "overlay-0", 5, 0, "", false, "bo'sh tanlov"},
      {"clipboard refuses", "overlay-0", 5, 5, "no owner", false, "clipboard set: no owner"},
      {"history folder is a file", "overlay-0", 5, 5, "", true, "papka yaratish ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    capture_one_monitor(t, 40, 30, 1);
    t.clipboard.refuse = c.refuse;
    if (c.save_dir_is_file) {
      ASSERT_TRUE(write_file(t.root / "history", "x").ok());
    }
    // Counted after the capture, so events sent by the capture itself do not matter.
    const size_t events_before = t.events.sent.size();
    auto path = copy_capture_region(t.app, c.label, 1, 1, c.w, c.h);
    ASSERT_FALSE(path.ok());
    // rfind with position 0 tests for a prefix only, since system text can follow the fixed part
    // of a message.
    EXPECT_EQ(path.error().rfind(c.error_starts, 0), 0u) << path.error();
    EXPECT_EQ(t.events.sent.size(), events_before);  // no history-changed
    if (!c.save_dir_is_file) {
      EXPECT_FALSE(std::filesystem::exists(t.root / "history"));
    }
  }
}

TEST(CopyCaptureRegion, ScratchFileUnreadableAfterOverlaysClosed) {
  TestApp t;
  capture_one_monitor(t, 40, 30, 1);
  close_overlays(t.app);
  const auto record = t.app.capture_store.get().at("overlay-0");
  EXPECT_EQ(record.picture, nullptr);  // the store lets the picture go with its overlays
  // With the picture gone from memory the scratch file is the last source, so removing it must
  // fail the copy before the clipboard is touched.
  std::filesystem::remove(record.png_path);
  auto path = copy_capture_region(t.app, "overlay-0", 0, 0, 5, 5);
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error().rfind("rasm ochish: ", 0), 0u) << path.error();
  EXPECT_EQ(t.clipboard.sets, 0);
}
