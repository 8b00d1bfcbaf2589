/*
 * Checks how a drawing made on top of a picture is blended into it and then delivered. The first
 * tests pin the blending arithmetic and the clipping on tiny images. The later ones run the whole
 * copy path for a capture region and for the editor picture, and compare the decoded clipboard
 * image and the saved file with an expected image built here. Those expected images use draw_over
 * themselves, so the flow tests rely on the first two tests for the correctness of the blend.
 */
#include <gtest/gtest.h>

#include "capture/capture_flow.h"
#include "core/settings.h"
#include "outputs/drawn_copy.h"
#include "unit/fakes.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/png_codec.h"

using namespace vorlek;
using vorlek::testing::test_picture;
using vorlek::testing::TestApp;

namespace {

// Builds a flat image by appending the same four bytes once per pixel, which keeps the buffer at w
// * h * 4 bytes.
RgbaImage filled(uint32_t w, uint32_t h, std::array<uint8_t, 4> rgba) {
  RgbaImage image{w, h, {}};
  for (uint32_t i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
  return image;
}

std::array<uint8_t, 4> at(const RgbaImage& image, uint32_t x, uint32_t y) {
  // Rows are packed without padding, four bytes a pixel: in a picture 6 wide, pixel (1, 2) starts
  // at byte (2 * 6 + 1) * 4 = 52. The cast widens the product before it can overflow 32 bits.
  const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

RgbaImage decoded(const std::vector<uint8_t>& png) {
  auto image = decode_png_rgba(png);
  EXPECT_TRUE(image.ok()) << image.error();
  // A failed decode has already been recorded as a test failure; the empty image lets the caller
  // go on to its own comparisons.
  return image ? std::move(image.value()) : RgbaImage{};
}

}  // namespace

TEST(DrawOver, SourceOverWithStraightAlphaRoundedToNearest) {
  struct Case {
    const char* name;
    std::array<uint8_t, 4> under, drawn, expected;
  };
  // Colours are straight, not multiplied by alpha, so they have to be divided by the resulting
  // alpha when the picture below is not opaque. The fractions in the notes below tell rounding
  // from truncation: 191.75 must become 192 and 84.8 must become 85.
  const Case cases[] = {
      {"opaque drawing replaces", {10, 20, 30, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
      {"transparent drawing leaves the picture", {10, 20, 30, 255}, {200, 100, 50, 0}, {10, 20, 30, 255}},
      // (200·128 + 10·127) / 255 = 105.38, (100·128 + 20·127) / 255 = 60.16, (50·128 + 30·127) / 255 = 40.04
      {"half over an opaque picture", {10, 20, 30, 255}, {200, 100, 50, 128}, {105, 60, 40, 255}},
      // (255·64 + 0·191) / 255 = 64; a 1/4 drawing over black
      {"a quarter white over black", {0, 0, 0, 255}, {255, 255, 255, 64}, {64, 64, 64, 255}},
      // Over a half-transparent picture: out_a = 128 + 128·127/255 = 191.75, red = 255·128·255 / 48896 = 170.2,
      // blue = 255·128·127 / 48896 = 84.8 (48896 = out_a·255)
      {"over a half-transparent picture", {0, 0, 255, 128}, {255, 0, 0, 128}, {170, 0, 85, 192}},
      {"over nothing", {0, 0, 0, 0}, {40, 80, 120, 77}, {40, 80, 120, 77}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RgbaImage picture = filled(1, 1, c.under);
    draw_over(picture, filled(1, 1, c.drawn), 0, 0);
    EXPECT_EQ(at(picture, 0, 0), c.expected);
  }
}

TEST(DrawOver, PlacesTheLayerAndLeavesOutWhatFallsOutside) {
  struct Case {
    const char* name;
    int64_t x, y;
  };
  // The layer is 3 by 2 on a picture of 6 by 5. At (-2, -1) only its last pixel lands, on (0, 0).
  // At (4, 3) it spans columns 4 to 6, so columns 4 and 5 are painted and the third is dropped.
  const Case cases[] = {{"inside", 1, 2}, {"over the top-left corner", -2, -1}, {"over the bottom-right corner", 4, 3},
                        {"wholly outside", 7, 0}, {"wholly outside, negative", -3, -5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RgbaImage picture = filled(6, 5, {1, 2, 3, 255});
    draw_over(picture, filled(3, 2, {9, 8, 7, 255}), c.x, c.y);
    for (uint32_t y = 0; y < 5; ++y)
      for (uint32_t x = 0; x < 6; ++x) {
        // Compared as signed 64-bit values, because the offsets can be negative and an unsigned
        // comparison would turn them into huge numbers.
        const bool covered = int64_t(x) >= c.x && int64_t(x) < c.x + 3 && int64_t(y) >= c.y && int64_t(y) < c.y + 2;
        EXPECT_EQ(at(picture, x, y), (covered ? std::array<uint8_t, 4>{9, 8, 7, 255} : std::array<uint8_t, 4>{1, 2, 3, 255}))
            << x << "," << y;
      }
  }
}

TEST(CopyCaptureDrawing, ComposesTheDrawingOverTheRegionThenCopiesAndSaves) {
  TestApp t;
  Settings s = load_settings(t.app);
  s.capture_mode = "region";
  s.save_dir = (t.root / "history").string();
  ASSERT_TRUE(persist_settings(t.app, s).ok());
  MonitorInfo m;
  m.width = 40;
  m.height = 30;
  m.pwidth = 40;
  m.pheight = 30;
  t.screen.mons = {m};
  // With an empty script the fake screen answers every capture with this picture, so the expected
  // crop can be computed from the same call.
  t.screen.fallback = test_picture(40, 30);
  // The capture has to come first: it leaves the state for "overlay-0" that the copy below looks
  // up.
  ASSERT_TRUE(do_capture(t.app, true).ok());

  struct Case {
    const char* name;
    bool drawn;
  };
  for (const Case c : {Case{"nothing drawn", false}, Case{"a drawing", true}}) {
    SCOPED_TRACE(c.name);
    const RgbaImage layer = filled(4, 3, {255, 0, 0, 255});
    // Left as it is when nothing is drawn, which must give the plain crop.
    DrawnLayer drawn;
    if (c.drawn) {
      auto png = encode_png_rgba(layer);
      ASSERT_TRUE(png.ok());
      drawn = {base64_encode(*png), 2, 1};
    }
    auto path = copy_capture_drawing(t.app, "overlay-0", 5, 6, 10, 8, drawn);
    ASSERT_TRUE(path.ok()) << path.error();

    // The layer offset (2, 1) counts from the corner of the region, not of the screen, so the crop
    // comes before the drawing.
    RgbaImage expected = crop_rgba(test_picture(40, 30), 5, 6, 10, 8);
    if (c.drawn) draw_over(expected, layer, 2, 1);
    const RgbaImage on_clipboard = decoded(t.clipboard.png);
    EXPECT_EQ(on_clipboard.width, 10u);
    EXPECT_EQ(on_clipboard.height, 8u);
    EXPECT_EQ(on_clipboard.pixels, expected.pixels);
    auto saved = read_file_bytes(*path);
    ASSERT_TRUE(saved.ok());
    // Compares the encoded bytes, not just the pixels: the file and the clipboard hold the same
    // PNG.
    EXPECT_EQ(*saved, t.clipboard.png);
    EXPECT_EQ(t.events.names().back(), "vorlek://history-changed");
  }

  EXPECT_FALSE(copy_capture_drawing(t.app, "overlay-0", 0, 0, 4, 4, DrawnLayer{"not base64!", 0, 0}).ok());
  // No capture made a state for this label, so the copy fails on the lookup.
  EXPECT_EQ(copy_capture_drawing(t.app, "overlay-9", 0, 0, 4, 4, {}).error(), "holat topilmadi");
}

TEST(CopyEditorDrawing, ComposesOverTheEditorPicture) {
  TestApp t;
  Settings s = load_settings(t.app);
  s.save_dir = (t.root / "history").string();
  ASSERT_TRUE(persist_settings(t.app, s).ok());
  // Runs before any picture is set, to pin the error for an empty editor store.
  EXPECT_EQ(copy_editor_drawing(t.app, {}).error(), "muharrir rasmi o'rnatilmagan");

  const RgbaImage picture = test_picture(12, 9);
  auto png = encode_png_rgba(picture);
  ASSERT_TRUE(png.ok());
  const auto file = t.root / "picture.png";
  ASSERT_TRUE(write_file(file, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())).ok());
  t.app.editor_store.set(file.string());

  const RgbaImage layer = filled(2, 2, {0, 0, 255, 128});
  auto layer_png = encode_png_rgba(layer);
  ASSERT_TRUE(layer_png.ok());
  // Offset (10, 7) puts the 2 by 2 layer exactly into the last corner of the 12 by 9 picture, the
  // furthest place where nothing is clipped.
  auto path = copy_editor_drawing(t.app, {base64_encode(*layer_png), 10, 7});
  ASSERT_TRUE(path.ok()) << path.error();
  RgbaImage expected = picture;
  draw_over(expected, layer, 10, 7);
  EXPECT_EQ(decoded(t.clipboard.png).pixels, expected.pixels);
  EXPECT_EQ(*read_file_bytes(*path), t.clipboard.png);
}
