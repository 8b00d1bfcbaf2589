#include "platform/linux/shell/gtk_clipboard.h"

#include <gtk/gtk.h>

#include "platform/linux/shell/main_thread.h"

namespace vorlek::linux_platform {

namespace {
struct PngOffer {
  std::vector<uint8_t> bytes;
};
}  // namespace

Status GtkClipboardService::set_png(std::vector<uint8_t> png, uint32_t, uint32_t) {
  return run_on_main([&]() -> Status {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return err("bufer topilmadi");
    static GtkTargetEntry targets[] = {{const_cast<gchar*>("image/png"), 0, 0}};
    auto* offer = new PngOffer{std::move(png)};
    const gboolean ok = gtk_clipboard_set_with_data(
        clipboard, targets, G_N_ELEMENTS(targets),
        [](GtkClipboard*, GtkSelectionData* data, guint, gpointer owner) {
          const auto* o = static_cast<PngOffer*>(owner);
          gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, o->bytes.data(),
                                 static_cast<gint>(o->bytes.size()));
        },
        [](GtkClipboard*, gpointer owner) { delete static_cast<PngOffer*>(owner); }, offer);
    if (!ok) {
      delete offer;
      return err("bufer rasmni qabul qilmadi");
    }
    // Only the PNG form goes to a clipboard manager at exit (storing every format is slow).
    gtk_clipboard_set_can_store(clipboard, targets, G_N_ELEMENTS(targets));
    return {};
  });
}

Status GtkClipboardService::set_text(const std::string& text) {
  return run_on_main([&]() -> Status {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return err("bufer topilmadi");
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return {};
  });
}

}  // namespace vorlek::linux_platform
