#include "platform/linux/wayland/portal_hotkey_service.h"

namespace vorlek::wayland {

Status PortalHotkeyService::register_hotkey(const std::string&, Handler) { return err(kBindCommandsReason); }

Status PortalHotkeyService::unregister_all() { return {}; }

}  // namespace vorlek::wayland
