#pragma once
#include "platform/clipboard.h"

namespace vorlek::linux_platform {

/// The X11 CLIPBOARD through GTK. The picture is served from PNG bytes encoded once, so a paste
/// never re-encodes it; at exit only image/png is handed to a clipboard manager.
class GtkClipboardService : public Clipboard {
 public:
  Status set_png(std::vector<uint8_t> png, uint32_t width, uint32_t height) override;
  Status claim_png(PendingPng png, uint32_t width, uint32_t height) override;
  Status set_text(const std::string& text) override;
};

}  // namespace vorlek::linux_platform
