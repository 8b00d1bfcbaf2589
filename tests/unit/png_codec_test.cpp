// Encoding keeps every pixel: opaque pictures drop their alpha channel in the file, pictures with
// any transparency keep it, and both decode back to the same RGBA.
#include <gtest/gtest.h>

#include "unit/fakes.h"
#include "util/png_codec.h"

using namespace vorlek;

namespace {

// The colour type byte of the IHDR chunk: 2 is RGB, 6 is RGBA.
int colour_type(const std::vector<uint8_t>& png) { return png.size() > 25 ? png[25] : -1; }

}  // namespace

TEST(PngCodec, RoundTripsOpaqueAndTranslucentPicturesExactly) {
  struct Case {
    const char* name;
    uint32_t width, height;
    int translucent_pixel;  // index of a pixel given alpha 0x80, or -1
    int expected_colour_type;
  };
  const Case cases[] = {
      {"opaque", 37, 23, -1, 2},
      {"one pixel opaque", 1, 1, -1, 2},
      {"first pixel translucent", 37, 23, 0, 6},
      {"last pixel translucent", 37, 23, 37 * 23 - 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RgbaImage picture = vorlek::testing::test_picture(c.width, c.height);
    if (c.translucent_pixel >= 0) picture.pixels[size_t(c.translucent_pixel) * 4 + 3] = 0x80;
    auto png = encode_png_rgba(picture);
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(colour_type(*png), c.expected_colour_type);
    auto back = decode_png_rgba(*png);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->width, c.width);
    EXPECT_EQ(back->height, c.height);
    EXPECT_EQ(back->pixels, picture.pixels);
  }
}

TEST(PngCodec, RefusesPixelsShorterThanTheSize) {
  RgbaImage picture = vorlek::testing::test_picture(8, 8);
  picture.pixels.resize(picture.pixels.size() - 4);
  EXPECT_FALSE(encode_png_rgba(picture).ok());
}
