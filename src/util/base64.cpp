/*
 * Converts between bytes and padded base64 text in the standard alphabet. Encoding appends to the
 * caller's string. Decoding looks symbols up in a table built at compile time, runs through the
 * leading quads in a tight loop and takes the last symbols one at a time, where padding and
 * leftover bits are checked. Malformed input gives an error text and no partial bytes.
 */
#include "util/base64.h"

#include <array>

#include <fmt/format.h>

namespace vorlek {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Real symbols decode to 0 to 63, so this marker cannot clash with one. '=' maps to it too, which
// makes padding inside a leading quad an invalid symbol.
constexpr uint8_t kInvalid = 0xff;
constexpr uint8_t kPad = '=';

constexpr std::array<uint8_t, 256> make_decode_table() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  for (uint8_t i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = i;
  return t;
}
constexpr auto kDecode = make_decode_table();

std::string invalid_symbol(size_t offset, uint8_t byte) {
  return fmt::format("Invalid symbol {}, offset {}.", byte, offset);
}

std::string invalid_last_symbol(size_t offset, uint8_t byte) {
  const char shown = (byte >= 0x20 && byte < 0x7f) ? static_cast<char>(byte) : '?';
  return fmt::format("Invalid last symbol 0x{:02x} ('{}') at offset {}, decoded as 0b{:08b}.", byte, shown,
                     offset, kDecode[byte]);
}

}  // namespace

void base64_encode_append(const uint8_t* in, size_t n, std::string& out) {
  const size_t start = out.size();
  // Rounds up to whole quads: 4 bytes need (4 + 2) / 3 * 4 = 8 characters. The write pointer is
  // taken afterwards because resizing can move the buffer.
  out.resize(start + (n + 2) / 3 * 4);
  char* o = out.data() + start;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  // One leftover byte fills two symbols and two pads: 0x4D becomes "TQ==".
  if (n - i == 1) {
    const uint32_t v = uint32_t(in[i]) << 16;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = '=';
    *o++ = '=';
  } else if (n - i == 2) {
    const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = '=';
  }
}

std::string base64_encode(const uint8_t* data, size_t size) {
  std::string out;
  base64_encode_append(data, size, out);
  return out;
}

// The checks run in a fixed order (a stray byte at the very end first, then every complete quad
// but the last, then the final quad with its padding), so each input gets one well-defined error.
Result<std::vector<uint8_t>> base64_decode(std::string_view text) {
  const auto* in = reinterpret_cast<const uint8_t*>(text.data());
  const size_t len = text.size();
  const size_t rem = len % 4;

  if (rem == 1) {
    const uint8_t last = in[len - 1];
    // A '=' is let through here; the tail loop rejects it unless an earlier symbol fails first.
    if (last != kPad && kDecode[last] == kInvalid) return err(invalid_symbol(len - 1, last));
  }
  // Every complete quad except the last one, which may carry padding.
  const size_t body = len >= rem + (rem == 0 ? 4 : 0) ? len - rem - (rem == 0 ? 4 : 0) : 0;

  std::vector<uint8_t> out;
  out.reserve(len / 4 * 3 + 3);
  // The leading quads are written through o into space sized here, while the tail is appended
  // later; 8 characters give 3 bytes here and up to 3 more at the end.
  out.resize(body / 4 * 3);
  uint8_t* o = out.data();
  for (size_t i = 0; i < body; i += 4) {
    const uint8_t a = kDecode[in[i]], b = kDecode[in[i + 1]], c = kDecode[in[i + 2]], d = kDecode[in[i + 3]];
    if ((a | b | c | d) & 0xc0) {  // only the invalid marker has the top bits set
      for (size_t k = 0; k < 4; ++k)
        if (kDecode[in[i + k]] == kInvalid) return err(invalid_symbol(i + k, in[i + k]));
    }
    const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | d;
    *o++ = uint8_t(v >> 16);
    *o++ = uint8_t(v >> 8);
    *o++ = uint8_t(v);
  }

  // The final (up to four) symbols.
  uint8_t morsels[4] = {0, 0, 0, 0};
  size_t count = 0, padding = 0, first_pad = 0;
  uint8_t last_symbol = 0;
  for (size_t k = body; k < len; ++k) {
    const uint8_t ch = in[k];
    const size_t at = k - body;
    if (ch == kPad) {
      // A single symbol carries six bits, less than a byte, so padding needs two symbols before
      // it: "A===" fails at offset 1.
      if (at < 2) return err(invalid_symbol(k, ch));
      if (padding == 0) first_pad = at;
      ++padding;
      continue;
    }
    // A symbol after padding blames the first pad, not itself: "AA=A" reports offset 2.
    if (padding > 0) return err(invalid_symbol(body + first_pad, kPad));
    const uint8_t m = kDecode[ch];
    if (m == kInvalid) return err(invalid_symbol(k, ch));
    last_symbol = ch;
    morsels[count++] = m;
  }
  // A lone trailing symbol ends up here: "AAAAA" reports length 5.
  if (len > 0 && count < 2) return err(fmt::format("Invalid input length: {}", body + count));
  // Padding is mandatory: "TWE=" passes, "TWE" does not.
  if ((padding + count) % 4 != 0) return err("Invalid padding");
  if (count == 0) return out;

  const size_t tail_bytes = count * 6 / 8;
  // Symbols are packed from the top bit down, so the output bytes sit at the top of v and the bits
  // below them must be zero. "TQ==" gives 0x4D000000 and passes; "TR==" gives 0x4D100000 and is
  // refused, so two texts cannot decode to the same bytes.
  const uint32_t v = (uint32_t(morsels[0]) << 26) | (uint32_t(morsels[1]) << 20) | (uint32_t(morsels[2]) << 14) |
                     (uint32_t(morsels[3]) << 8);
  const uint32_t unused = ~0u >> (tail_bytes * 8);
  if ((v & unused) != 0) return err(invalid_last_symbol(body + count - 1, last_symbol));
  for (size_t k = 0; k < tail_bytes; ++k) out.push_back(uint8_t(v >> (24 - 8 * k)));
  return out;
}

}  // namespace vorlek
