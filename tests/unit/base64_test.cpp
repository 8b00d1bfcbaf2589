/*
 * Checks base64_encode and base64_decode by round trip and by exact error text, because the
 * decoder refuses missing or misplaced padding instead of repairing it.
 */
#include <gtest/gtest.h>

#include "util/base64.h"

using vorlek::base64_decode;
using vorlek::base64_encode;

TEST(Base64, RoundTripsEveryTailLength) {
  // Grows by one byte a round, so lengths 0 to 39 meet each remainder modulo 3.
  std::vector<uint8_t> bytes;
  for (int n = 0; n < 40; ++n) {
    const auto text = base64_encode(bytes);
    auto back = base64_decode(text);
    ASSERT_TRUE(back.ok()) << text << ": " << back.error();
    EXPECT_EQ(*back, bytes);
    bytes.push_back(static_cast<uint8_t>(n * 37 + 11));
  }
  EXPECT_EQ(base64_encode(std::vector<uint8_t>{'M', 'a'}), "TWE=");
}

TEST(Base64, StrictDecodingErrorTexts) {
  struct Case {
    const char* input;
    const char* error;
  };
  // In TR== the R is 17, or 010001; only its top two bits belong to the byte, and the low four,
  // 0001, must be zero. In TWF= the F is 5, or 000101, and its low two bits, 01, break the same
  // rule.
  const Case cases[] = {
      {"data:image/png;base64,iVBORw0KGgo=", "Invalid symbol 58, offset 4."},
      {"TWE", "Invalid padding"},     // padding missing
      {"TQ", "Invalid padding"},
      {"TQ=", "Invalid padding"},     // padding not canonical
      {"T", "Invalid input length: 1"},
      {"TWFu\n", "Invalid symbol 10, offset 4."},  // stray byte at the very end
      {"TWFuT", "Invalid input length: 5"},
      {"TW=u", "Invalid symbol 61, offset 2."},  // padding inside the last quad
      {"TQ==TWFu", "Invalid symbol 61, offset 2."},
      {"=QQQ", "Invalid symbol 61, offset 0."},
      {"TWE!", "Invalid symbol 33, offset 3."},
      {"TR==", "Invalid last symbol 0x52 ('R') at offset 1, decoded as 0b00010001."},
      {"TWF=", "Invalid last symbol 0x46 ('F') at offset 2, decoded as 0b00000101."},
  };
  for (const auto& c : cases) {
    auto r = base64_decode(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.error) << c.input;
  }
}

TEST(Base64, EmptyInputIsEmptyOutput) {
  auto r = base64_decode("");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->empty());
}
