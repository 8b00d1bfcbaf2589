#include "platform/linux/shell/gtk_clipboard.h"

#include <memory>

#include <gtk/gtk.h>

#include "platform/linux/shell/main_thread.h"

namespace vorlek::linux_platform {

namespace {

// What the clipboard serves: finished bytes, or a PNG still being encoded (waited for when a
// program asks for the data; empty when the encoding failed).
struct PngOffer {
  std::vector<uint8_t> bytes;
  PendingPng pending;

  const std::vector<uint8_t>* png() const {
    if (!pending.valid()) return &bytes;
    const auto& result = pending.get();
    return result ? &*result : nullptr;
  }
};

Status offer_png(std::unique_ptr<PngOffer> owned) {
  return run_on_main([&]() -> Status {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return err("bufer topilmadi");
    PngOffer* offer = owned.release();  // the clipboard's until its clear callback
    static GtkTargetEntry targets[] = {{const_cast<gchar*>("image/png"), 0, 0}};
    const gboolean ok = gtk_clipboard_set_with_data(
        clipboard, targets, G_N_ELEMENTS(targets),
        [](GtkClipboard*, GtkSelectionData* data, guint, gpointer owner) {
          const std::vector<uint8_t>* png = static_cast<PngOffer*>(owner)->png();
          if (!png) return;  // nothing to paste: the requestor sees the conversion fail
          gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, png->data(),
                                 static_cast<gint>(png->size()));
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

}  // namespace

Status GtkClipboardService::set_png(std::vector<uint8_t> png, uint32_t, uint32_t) {
  return offer_png(std::make_unique<PngOffer>(PngOffer{std::move(png), {}}));
}

Status GtkClipboardService::claim_png(PendingPng png, uint32_t, uint32_t) {
  return offer_png(std::make_unique<PngOffer>(PngOffer{{}, std::move(png)}));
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
