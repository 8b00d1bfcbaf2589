/*
 * Renders text into an off-screen cairo surface and copies the result into an RgbaImage, so a
 * recognition test knows exactly which words its input holds. TextStyle supplies the font and the
 * two colours; text_picture paints the background, lays the text out with Pango and then repacks
 * the pixels. Empty text gives a plain background.
 */
#pragma once
// Pictures with known text for the text recognition tests: lines drawn with Pango on a plain
// background.
#include <pango/pangocairo.h>

#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace vorlek::testing {

struct TextStyle {
  double font_px = 18;
  uint32_t foreground = 0x202020;  // 0xRRGGBB
  uint32_t background = 0xffffff;
  const char* family = "DejaVu Sans";
};

/// `text` (lines separated by '\n') drawn at (x, y) on a width × height picture, opaque.
inline RgbaImage text_picture(int width, int height, const std::string& text, int x, int y,
                              const TextStyle& style = {}) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  auto set_colour = [cr](uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
  };
  set_colour(style.background);
  cairo_paint(cr);
  if (!text.empty()) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.family);
    pango_font_description_set_absolute_size(font, style.font_px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // Extra room between lines, in Pango units: 18 px text gets 18 * 0.6 = 10.8 px.
    pango_layout_set_spacing(layout, static_cast<int>(style.font_px * 0.6 * PANGO_SCALE));
    pango_layout_set_text(layout, text.c_str(), -1);
    set_colour(style.foreground);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
  }
  // Drawing must be finished before the pixels are read directly.
  cairo_surface_flush(surface);
  RgbaImage image{uint32_t(width), uint32_t(height), std::vector<uint8_t>(size_t(width) * height * 4)};
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  for (int row = 0; row < height; ++row) {
    // Source rows are a stride apart, output rows exactly width * 4 bytes. Each source pixel is
    // one 32-bit number with red in bits 16 to 23; its top byte is unused, so alpha is set to 255
    // below.
    const auto* px = reinterpret_cast<const uint32_t*>(data + size_t(row) * stride);
    uint8_t* out = image.pixels.data() + size_t(row) * width * 4;
    for (int col = 0; col < width; ++col, out += 4) {
      out[0] = (px[col] >> 16) & 0xff;
      out[1] = (px[col] >> 8) & 0xff;
      out[2] = px[col] & 0xff;
      out[3] = 255;
    }
  }
  // Only now, because `data` points into the surface.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace vorlek::testing
