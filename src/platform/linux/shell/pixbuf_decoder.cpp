/*
 * Turns the bytes of an encoded picture into tightly packed RGBA through a GdkPixbuf loader. While
 * the bytes are written or the loader is closed, it calls back with the picture's size, and the
 * callback leaves its verdict in a struct on the decoder's stack. That verdict is read after the
 * close, ahead of the loader's own result.
 */
#include "platform/linux/shell/pixbuf_decoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "platform/linux/shell/gobject_ptr.h"
#include "util/picture_limits.h"

namespace vorlek::linux_platform {

namespace {
struct SizeCheck {
  Status verdict;
};

// The loaders announce the picture's size from its header, before they allocate the pixels;
// a size of 0 × 0 asks them to stop there (as gdk_pixbuf_get_file_info does).
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  // A negative value would turn into a huge one in the casts below.
  if (width < 0 || height < 0) return;
  check->verdict = check_picture_pixels(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  if (!check->verdict) gdk_pixbuf_loader_set_size(loader, 0, 0);
}
}  // namespace

Result<RgbaImage> PixbufDecoder::decode(const std::vector<uint8_t>& bytes) {
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  SizeCheck check;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &check);
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error);
  // A failed write has already filled `error`, and a GError must not be set twice, so the close
  // then gets nullptr; `&& ok` keeps the write's failure.
  ok = gdk_pixbuf_loader_close(loader.get(), ok ? &error : nullptr) && ok;
  GErrorPtr owned(error);
  if (!check.verdict) return err(check.verdict.error());
  if (!ok) return err(owned ? owned->message : "rasm formati noma'lum");
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) return err("rasm formati noma'lum");
  auto rgba = GRef<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
  if (!rgba) return err("rasmni RGBA ga o'girib bo'lmadi");
  RgbaImage image;
  image.width = static_cast<uint32_t>(gdk_pixbuf_get_width(rgba.get()));
  image.height = static_cast<uint32_t>(gdk_pixbuf_get_height(rgba.get()));
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* px = gdk_pixbuf_read_pixels(rgba.get());
  image.pixels.resize(size_t(image.width) * image.height * 4);
  // Pixbuf rows may end in padding, the image's do not: at width 3, a row copies 12 bytes while
  // the source advances by `stride`.
  for (uint32_t y = 0; y < image.height; ++y)
    std::memcpy(image.pixels.data() + size_t(y) * image.width * 4, px + size_t(y) * stride, size_t(image.width) * 4);
  return image;
}

}  // namespace vorlek::linux_platform
