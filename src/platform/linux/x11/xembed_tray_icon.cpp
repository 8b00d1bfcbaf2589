/*
 * Shows a tray icon through GtkStatusIcon and passes its clicks on. The constructor converts the
 * RGBA pixels to a pixbuf, sets the texts and connects two signals, one leading to the callback
 * behind on_activate_ and one to menu_. Both handlers get the raw this pointer as their data,
 * which is why the object cannot be copied and the destructor disconnects them first.
 */
#include "platform/linux/x11/xembed_tray_icon.h"

#include <gdk/gdkx.h>

#include "core/product.h"

// GtkStatusIcon is deprecated in GTK 3 but is still the way to reach an XEmbed tray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace vorlek::linux_platform {

namespace {
GRef<GdkPixbuf> pixbuf_from(const RgbaImage& image) {
  // An empty image gives a null reference, and the constructor then leaves the icon without a
  // picture.
  if (image.width == 0 || image.height == 0) return {};
  // g_bytes_new() copies the pixels, so the pixbuf does not depend on the image's lifetime. Rows
  // are packed, making the stride four bytes per pixel: 128 for a width of 32.
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  auto pixbuf = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                                 static_cast<int>(image.width),
                                                                 static_cast<int>(image.height),
                                                                 static_cast<int>(image.width * 4)));
  // The pixbuf holds its own reference to the bytes; this drops the local one.
  g_bytes_unref(bytes);
  return pixbuf;
}
}  // namespace

bool xembed_tray_possible() {
  GdkDisplay* display = gdk_display_get_default();
  // The default display is null when GDK has opened none, and that counts as no tray.
  return display && GDK_IS_X11_DISPLAY(display);
}

XembedTrayIcon::XembedTrayIcon(const RgbaImage& icon, const std::string& tooltip,
                               const std::function<void()>* on_activate, TrayPopupMenu* menu)
    : icon_(GRef<GtkStatusIcon>::adopt(gtk_status_icon_new())), on_activate_(on_activate), menu_(menu) {
  GtkStatusIcon* status_icon = icon_.get();
  if (auto pixbuf = pixbuf_from(icon)) gtk_status_icon_set_from_pixbuf(status_icon, pixbuf.get());
  gtk_status_icon_set_tooltip_text(status_icon, tooltip.c_str());
  gtk_status_icon_set_title(status_icon, kProductName);
  gtk_status_icon_set_name(status_icon, kAppId);

  // "activate" fires on the press; the click counts at the left button's release.
  g_signal_connect(status_icon, "button-release-event",
                   G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* event, gpointer self) -> gboolean {
                     auto* me = static_cast<XembedTrayIcon*>(self);
                     // The callback is looked up through the pointer at click time, so a function
                     // assigned later takes effect, and an empty one is skipped because calling it
                     // would throw.
                     if (event->type == GDK_BUTTON_RELEASE && event->button == GDK_BUTTON_PRIMARY &&
                         *me->on_activate_) {
                       (*me->on_activate_)();
                     }
                     return FALSE;
                   }),
                   this);
  g_signal_connect(status_icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer self) {
                     static_cast<XembedTrayIcon*>(self)->menu_->popup_for_current_event();
                   }),
                   this);
}

XembedTrayIcon::~XembedTrayIcon() {
  // Handlers are matched by the this pointer. If something else still holds the status icon, its
  // signals can no longer reach the destroyed object.
  g_signal_handlers_disconnect_by_data(icon_.get(), this);
  gtk_status_icon_set_visible(icon_.get(), FALSE);
}

void XembedTrayIcon::set_visible(bool visible) { gtk_status_icon_set_visible(icon_.get(), visible); }

}  // namespace vorlek::linux_platform

G_GNUC_END_IGNORE_DEPRECATIONS
