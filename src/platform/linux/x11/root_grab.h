#pragma once
// Copies a rectangle of the root window into an RGBA picture: MIT-SHM when the server can
// share memory with us, plain GetImage otherwise.
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "platform/linux/x11/shm_segment.h"
#include "platform/screen.h"
#include "util/pixel_convert.h"
#include "util/result.h"

namespace vorlek {

enum class GrabPath { SharedMemory, GetImage };

class RootGrabber {
 public:
  /// Reads the root visual's pixel layout. Fails for visuals that are not true colour.
  static Result<RootGrabber> create(xcb_connection_t* c, const xcb_screen_t* screen);

  /// The rectangle (root pixels) at full resolution, alpha opaque. `allow_shm` false forces
  /// GetImage. A failed MIT-SHM attach is remembered: the connection will not share memory.
  /// The shared segment stays attached between grabs (as large as the largest grab so far).
  Result<RgbaImage> grab(int32_t x, int32_t y, uint32_t width, uint32_t height, bool allow_shm);

  /// The way the last successful grab went.
  GrabPath last_path() const { return last_path_; }

 private:
  RootGrabber(xcb_connection_t* c, const xcb_screen_t* screen, PixelLayout layout, uint32_t scanline_pad)
      : conn_(c), screen_(screen), layout_(layout), scanline_pad_(scanline_pad) {}
  size_t stride(uint32_t width) const;
  Result<RgbaImage> grab_shm(int32_t x, int32_t y, uint32_t width, uint32_t height);
  Result<RgbaImage> grab_get_image(int32_t x, int32_t y, uint32_t width, uint32_t height);
  Result<RgbaImage> to_rgba(const uint8_t* data, size_t length, uint32_t width, uint32_t height) const;

  xcb_connection_t* conn_;
  const xcb_screen_t* screen_;
  PixelLayout layout_;
  uint32_t scanline_pad_;
  bool shm_usable_ = true;
  std::optional<ShmSegment> segment_;
  GrabPath last_path_ = GrabPath::GetImage;
};

}  // namespace vorlek
