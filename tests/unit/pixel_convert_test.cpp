/*
 * Runs convert_to_rgba over small hand-written pictures, long random rows and layouts it must turn
 * down. The table cases spell out both source and result bytes, so they pin channel order, byte
 * order, row padding and the scaling of channels that are not eight bits wide. The random test
 * derives its expected bytes from three byte offsets per layout instead, which keeps it
 * independent of mask arithmetic. The refusal test looks only at the returned status.
 */
#include "util/pixel_convert.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vorlek {
namespace {

// The layout gives bits per pixel, the red, green and blue masks, and a flag that is true when the
// most significant byte comes first. Channels are stretched to 0..255 with rounding: the rgb565
// bytes 0x10, 0x84 form 0x8410, so red is 16 of 31 and becomes 132, while green is 32 of 63 and
// becomes 130.
struct ConvertCase {
  const char* name;
  PixelLayout layout;
  uint32_t width;
  uint32_t height;
  size_t stride;
  std::vector<uint8_t> src;
  std::vector<uint8_t> expected;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class ConvertTable : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTable, ProducesOpaqueRgba) {
  const ConvertCase& c = GetParam();
  // The fill value 0x11 occurs in none of the expected lists, so a byte the converter leaves
  // unwritten shows up as a mismatch.
  std::vector<uint8_t> out(size_t{c.width} * c.height * 4, 0x11);
  ASSERT_TRUE(convert_to_rgba(c.src.data(), c.stride, c.width, c.height, c.layout, out.data()).ok());
  EXPECT_EQ(out, c.expected);
}

// Padding bytes (0xee) at the end of each row must never reach the output.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ConvertTable,
    ::testing::Values(
        ConvertCase{"bgrx_lsb", {32, 0xff0000, 0xff00, 0xff, false}, 2, 2, 12,
                    {1, 2, 3, 9, 4, 5, 6, 9, 0xee, 0xee, 0xee, 0xee,  //
                     7, 8, 9, 0, 10, 11, 12, 0, 0xee, 0xee, 0xee, 0xee},
                    {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}},
        ConvertCase{"rgbx_lsb", {32, 0xff, 0xff00, 0xff0000, false}, 2, 1, 8,
                    {1, 2, 3, 9, 4, 5, 6, 9},
                    {1, 2, 3, 255, 4, 5, 6, 255}},
        ConvertCase{"xrgb_msb", {32, 0xff0000, 0xff00, 0xff, true}, 2, 1, 8,
                    {9, 1, 2, 3, 9, 4, 5, 6},
                    {1, 2, 3, 255, 4, 5, 6, 255}},
        ConvertCase{"bgr_packed_24", {24, 0xff0000, 0xff00, 0xff, false}, 2, 1, 8,
                    {1, 2, 3, 4, 5, 6, 0xee, 0xee},
                    {3, 2, 1, 255, 6, 5, 4, 255}},
        ConvertCase{"rgb565_lsb", {16, 0xf800, 0x07e0, 0x001f, false}, 4, 1, 8,
                    {0x00, 0xf8, 0xe0, 0x07, 0x1f, 0x00, 0x10, 0x84},  // red, green, blue, (16,32,16)
                    {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 132, 130, 132, 255}},
        ConvertCase{"rgb565_msb", {16, 0xf800, 0x07e0, 0x001f, true}, 1, 1, 2, {0xf8, 0x00}, {255, 0, 0, 255}},
        ConvertCase{"ten_bit_channels", {32, 0x3ff00000, 0x000ffc00, 0x000003ff, false}, 1, 1, 4,
                    // r = 0x3ff, g = 0x200, b = 0x004
                    {0x04, 0x00, 0xf8, 0x3f},
                    {255, 128, 1, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// Wide enough rows for the vectorised body and its scalar tail; compared with the byte
// positions the BGRX and RGBX layouts define.
TEST(ConvertToRgba, LongRowsMatchBytePositions) {
  // A row of 37 pixels leaves a remainder after groups of 4, 8 or 16.
  const uint32_t width = 37, height = 5;
  const size_t stride = width * 4 + 12;
  std::vector<uint8_t> src(stride * height);
  std::mt19937 rng(7);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  // Offsets of red, green and blue inside a four-byte source pixel; with the least significant
  // byte first, mask 0xff0000 is byte 2.
  struct Order {
    PixelLayout layout;
    int r, g, b;
  };
  for (const Order& o : {Order{{32, 0xff0000, 0xff00, 0xff, false}, 2, 1, 0},
                         Order{{32, 0xff, 0xff00, 0xff0000, false}, 0, 1, 2},
                         Order{{32, 0xff00, 0xff0000, 0xff000000, false}, 1, 2, 3}}) {
    std::vector<uint8_t> out(size_t{width} * height * 4);
    ASSERT_TRUE(convert_to_rgba(src.data(), stride, width, height, o.layout, out.data()).ok());
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        // The source steps by stride while the output is tightly packed: for y = 1, x = 2 the
        // source offset is 160 + 8 = 168 and the output offset is (37 + 2) * 4 = 156.
        const uint8_t* s = &src[y * stride + x * 4];
        const uint8_t* d = &out[(size_t{y} * width + x) * 4];
        ASSERT_EQ(d[0], s[o.r]);
        ASSERT_EQ(d[1], s[o.g]);
        ASSERT_EQ(d[2], s[o.b]);
        ASSERT_EQ(d[3], 255);
      }
    }
  }
}

TEST(ConvertToRgba, RejectsLayoutsThatAreNotTrueColour) {
  uint8_t src[8] = {};
  uint8_t out[8] = {};
  const PixelLayout bad[] = {
      {12, 0xf00, 0x0f0, 0x00f, false},       // odd pixel size
      {32, 0xff0000, 0xff0000, 0xff, false},  // overlapping masks
      {32, 0xf0f000, 0xff00, 0xff, false},    // non-contiguous mask
      {16, 0xff0000, 0xff00, 0xff, false},    // mask beyond the pixel
      {32, 0, 0xff00, 0xff, false},           // missing channel
  };
  for (const auto& layout : bad) {
    EXPECT_FALSE(convert_to_rgba(src, 8, 1, 1, layout, out).ok()) << layout.bits_per_pixel;
  }
  EXPECT_FALSE(convert_to_rgba(src, 4, 2, 1, PixelLayout{}, out).ok()) << "stride shorter than a row";
}

}  // namespace
}  // namespace vorlek
