/*
 * Copies a rectangle of the root window into an RGBA image. create works out the pixel layout from
 * the root visual and the pixmap format of the root depth; grab checks the rectangle, tries shared
 * memory if allowed and falls back to a plain GetImage. Both paths end in to_rgba, which checks
 * the length and converts. The segment and shm_usable_ carry over between grabs, and last_path_
 * records the path that last succeeded.
 */
#include "platform/linux/x11/root_grab.h"

#include <fmt/format.h>
#include <xcb/shm.h>

#include <algorithm>

#include "platform/linux/x11/shm_segment.h"
#include "platform/linux/x11/xcb_connection.h"

namespace vorlek {

Result<RootGrabber> RootGrabber::create(xcb_connection_t* c, const xcb_screen_t* screen) {
  const xcb_visualtype_t* visual = nullptr;
  // The screen names its root visual just by id, so the colour masks have to be looked up among
  // the visuals of each depth.
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == screen->root_visual) {
        visual = v.data;
        break;
      }
    }
  }
  if (!visual) return err("server ildiz oyna vizualini bermadi");
  // In these two classes a pixel splits into red, green and blue fields by mask; in the others it
  // is an index into a colour map, which masks cannot decode.
  if (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) {
    return err(fmt::format("unsupported root visual class {}", visual->_class));
  }
  const xcb_setup_t* setup = xcb_get_setup(c);
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    // Depth counts the significant bits and bits_per_pixel the stored ones; depth 24, for
    // instance, is commonly stored in 32 bits.
    if (f.data->depth != screen->root_depth) continue;
    PixelLayout layout;
    layout.bits_per_pixel = f.data->bits_per_pixel;
    layout.red_mask = visual->red_mask;
    layout.green_mask = visual->green_mask;
    layout.blue_mask = visual->blue_mask;
    layout.msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    return RootGrabber(c, screen, layout, f.data->scanline_pad);
  }
  return err(fmt::format("no pixmap format for depth {}", screen->root_depth));
}

// Bytes per row, rounded up to the server's padding. Width 5 at 24 bits is 120 bits; with a pad of
// 32 that is (120 + 31) / 32 * 32 / 8 = 16 bytes. A pad of 0 counts as 8, which avoids dividing by
// zero.
size_t RootGrabber::stride(uint32_t width) const {
  const size_t bits = size_t{width} * layout_.bits_per_pixel;
  const size_t pad = scanline_pad_ ? scanline_pad_ : 8;
  return (bits + pad - 1) / pad * pad / 8;
}

Result<RgbaImage> RootGrabber::grab(int32_t x, int32_t y, uint32_t width, uint32_t height, bool allow_shm) {
  const auto screen = root_size(conn_, screen_->root);
  if (!screen) return err("X server ekran o'lchamini bermadi");
  // Width and height are held to 16 bits because the requests cast them to uint16_t. The sums use
  // 64 bits so that a large x or y cannot wrap past the test.
  if (width == 0 || height == 0 || width > 0xffff || height > 0xffff || x < 0 || y < 0 ||
      x + int64_t{width} > screen->width || y + int64_t{height} > screen->height) {
    return err(fmt::format("area {}x{}+{}+{} is not inside the {}x{} screen", width, height, x, y, screen->width,
                           screen->height));
  }
  // An error from this path is dropped and the same area is read through GetImage. A failed
  // segment creation turns the path off for later grabs; a failed request leaves it on.
  if (allow_shm && shm_usable_) {
    auto image = grab_shm(x, y, width, height);
    if (image.ok()) {
      last_path_ = GrabPath::SharedMemory;
      return image;
    }
  }
  auto image = grab_get_image(x, y, width, height);
  if (image.ok()) last_path_ = GrabPath::GetImage;
  return image;
}

Result<RgbaImage> RootGrabber::grab_shm(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  // The segment is kept for the next grab: a new one costs several times the grab itself
  // (fresh pages faulted in on both sides; about 20 ms at 4K against 3 ms).
  const size_t needed = stride(width) * height;
  if (!segment_ || segment_->size() < needed) {
    // The old segment goes first, so the two are not held at once. Smaller areas reuse a larger
    // segment as it is.
    segment_.reset();
    auto created = ShmSegment::create(conn_, needed);
    if (!created.ok()) {
      shm_usable_ = false;
      return err(created.error());
    }
    segment_.emplace(std::move(*created));
  }
  const ShmSegment* segment = &*segment_;
  XcbError error;
  auto reply = take_reply(conn_,
                          xcb_shm_get_image(conn_, screen_->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                            static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u,
                                            XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id(), 0),
                          xcb_shm_get_image_reply, &error);
  if (!reply) return err("MIT-SHM GetImage: " + (error ? describe_x_error(*error) : std::string("no answer")));
  // The reported size is capped at the segment's own, so to_rgba is not told of more bytes than
  // the segment holds.
  return to_rgba(segment->data(), std::min<size_t>(reply->size, segment->size()), width, height);
}

Result<RgbaImage> RootGrabber::grab_get_image(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  XcbError error;
  auto reply = take_reply(conn_,
                          xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, static_cast<int16_t>(x),
                                        static_cast<int16_t>(y), static_cast<uint16_t>(width),
                                        static_cast<uint16_t>(height), ~0u),
                          xcb_get_image_reply, &error);
  if (!reply) return err("GetImage: " + (error ? describe_x_error(*error) : std::string("no answer")));
  // The pixels lie inside reply, which stays alive until the conversion has copied them.
  return to_rgba(xcb_get_image_data(reply.get()), static_cast<size_t>(xcb_get_image_data_length(reply.get())),
                 width, height);
}

Result<RgbaImage> RootGrabber::to_rgba(const uint8_t* data, size_t length, uint32_t width, uint32_t height) const {
  const size_t row = stride(width);
  // Needed because convert_to_rgba gets the row length but not the buffer's length. With 16-byte
  // rows, a 5x2 picture needs 32 bytes; extra bytes at the end are accepted.
  if (length < row * height) {
    return err(fmt::format("the server sent {} bytes for a {}x{} picture, expected {}", length, width, height,
                           row * height));
  }
  RgbaImage image;
  image.width = width;
  image.height = height;
  // The output has four bytes per pixel and no row padding, so 5x2 takes 40 bytes whatever the
  // source stride.
  image.pixels.resize(size_t{width} * height * 4);
  if (auto s = convert_to_rgba(data, row, width, height, layout_, image.pixels.data()); !s.ok()) {
    return err(s.error());
  }
  return image;
}

}  // namespace vorlek
