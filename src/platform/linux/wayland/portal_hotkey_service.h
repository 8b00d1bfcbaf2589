#pragma once
// Global hotkeys in a Wayland session. A Wayland client cannot grab keys for the whole desktop;
// until the desktop's GlobalShortcuts portal is used, every registration fails with a reason
// that tells the user how to bind the program's own capture commands instead.
#include "platform/hotkey_service.h"

namespace vorlek::wayland {

/// Shown (after the hotkey text) wherever a hotkey slot reports its failure.
inline constexpr const char* kBindCommandsReason =
    "Wayland sessiyasida dastur global hotkeyni o'zi ro'yxatga ololmaydi. Tizimning klaviatura "
    "sozlamalarida \"vorlek --capture region\" (yangi region) va \"vorlek --capture last\" (oxirgi "
    "region) buyruqlarini klavishalarga bog'lang.";

class PortalHotkeyService final : public HotkeyService {
 public:
  Status register_hotkey(const std::string& accelerator, Handler handler) override;
  Status unregister_all() override;
};

}  // namespace vorlek::wayland
