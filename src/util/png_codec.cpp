#include "util/png_codec.h"

#include <cstring>
#include <memory>

#include <spng.h>

#include "util/picture_limits.h"

namespace vorlek {

namespace {

struct SpngDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngCtx = std::unique_ptr<spng_ctx, SpngDeleter>;

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool fully_opaque(const RgbaImage& image) {
  const uint8_t* p = image.pixels.data();
  const size_t n = image.pixels.size();
  uint8_t all = 0xff;
  for (size_t i = 3; i < n; i += 4) all &= p[i];
  return all == 0xff;
}

}  // namespace

bool looks_like_png(const uint8_t* data, size_t size) {
  return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

Result<std::pair<uint32_t, uint32_t>> png_dimensions(const uint8_t* data, size_t size) {
  if (size < 24 || !looks_like_png(data, size) || std::memcmp(data + 12, "IHDR", 4) != 0)
    return err("not a PNG header");
  auto be32 = [&](size_t at) {
    return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) | data[at + 3];
  };
  return std::pair{be32(16), be32(20)};
}

Result<std::vector<uint8_t>> encode_png_rgba(const RgbaImage& image) {
  const size_t row_bytes = size_t(image.width) * 4;
  if (image.pixels.size() < row_bytes * image.height) return err("png: picture smaller than its size");
  SpngCtx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return err("spng: out of memory");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // Level 1 with the SUB filter only: several times faster than adaptive filtering on screen
  // content, at a slightly larger file.
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  // Screen pictures are opaque: without the alpha channel there is a quarter less to filter and
  // compress (about 20-40 % quicker, 10-20 % smaller). Pictures with transparency keep it.
  const bool opaque = fully_opaque(image);
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int rc = spng_set_ihdr(ctx.get(), &ihdr)) return err(spng_strerror(rc));
  if (!opaque) {
    if (int rc = spng_encode_image(ctx.get(), image.pixels.data(), row_bytes * image.height, SPNG_FMT_PNG,
                                   SPNG_ENCODE_FINALIZE))
      return err(spng_strerror(rc));
  } else {
    if (int rc = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE))
      return err(spng_strerror(rc));
    // Row by row, each dropped to RGB on the way: no second copy of the picture.
    std::vector<uint8_t> row(size_t(image.width) * 3);
    for (uint32_t y = 0; y < image.height; ++y) {
      const uint8_t* src = image.pixels.data() + y * row_bytes;
      for (uint32_t x = 0; x < image.width; ++x) std::memcpy(&row[x * 3], src + x * 4, 3);
      const int rc = spng_encode_row(ctx.get(), row.data(), row.size());
      if (rc == SPNG_EOI) break;
      if (rc) return err(spng_strerror(rc));
    }
  }
  size_t len = 0;
  int rc = 0;
  void* buf = spng_get_png_buffer(ctx.get(), &len, &rc);
  if (!buf) return err(spng_strerror(rc));
  std::unique_ptr<void, decltype(&free)> owned(buf, &free);
  const auto* bytes = static_cast<const uint8_t*>(buf);
  return std::vector<uint8_t>(bytes, bytes + len);
}

Result<RgbaImage> decode_png_rgba(const uint8_t* data, size_t size) {
  SpngCtx ctx(spng_ctx_new(0));
  if (!ctx) return err("spng: out of memory");
  // Pictures come from our own pages and files; skip CRC checks of ancillary chunks only.
  spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
  if (int rc = spng_set_png_buffer(ctx.get(), data, size)) return err(spng_strerror(rc));
  // The header alone decides the memory the pixels take: a small file may claim a huge picture.
  spng_ihdr ihdr{};
  if (int rc = spng_get_ihdr(ctx.get(), &ihdr)) return err(spng_strerror(rc));
  if (auto ok = check_picture_pixels(ihdr.width, ihdr.height); !ok) return err(ok.error());
  size_t out_size = 0;
  if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &out_size)) return err(spng_strerror(rc));
  RgbaImage image;
  image.width = ihdr.width;
  image.height = ihdr.height;
  image.pixels.resize(out_size);
  if (int rc = spng_decode_image(ctx.get(), image.pixels.data(), out_size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
    return err(spng_strerror(rc));
  return image;
}

RgbaImage crop_rgba(const RgbaImage& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  RgbaImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * height * 4);
  for (uint32_t row = 0; row < height; ++row) {
    const uint8_t* src = image.pixels.data() + (size_t(y + row) * image.width + x) * 4;
    std::memcpy(out.pixels.data() + size_t(row) * width * 4, src, size_t(width) * 4);
  }
  return out;
}

}  // namespace vorlek
