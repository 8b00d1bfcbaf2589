#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/linux/shell/pixbuf_decoder.h"

namespace {

/// A GIF whose screen and single frame measure width × height, with one pixel of image data.
std::vector<uint8_t> gif(uint16_t width, uint16_t height) {
  auto le16 = [](std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  le16(out, width);
  le16(out, height);
  for (uint8_t b : {0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff}) out.push_back(b);  // two-colour table
  out.push_back(0x2c);
  le16(out, 0);
  le16(out, 0);
  le16(out, width);
  le16(out, height);
  for (uint8_t b : {0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b}) out.push_back(b);
  return out;
}

}  // namespace

TEST(PixbufDecoder, DecodesOtherFormatsAndRefusesHugeOnesFromTheirHeader) {
  vorlek::linux_platform::PixbufDecoder decoder;
  auto small = decoder.decode(gif(1, 1));
  ASSERT_TRUE(small.ok()) << small.error();
  EXPECT_EQ(small->width, 1u);
  EXPECT_EQ(small->pixels.size(), 4u);

  // 20000 × 20000 would take 1.6 GB as RGBA; the loader is stopped at the header.
  auto huge = decoder.decode(gif(20000, 20000));
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error(), "rasm juda katta: 20000 × 20000 piksel (ko'pi bilan 16384 × 16384 = 268435456 piksel)");
}
