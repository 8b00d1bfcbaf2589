#pragma once
// Hotkey texts ("Cmd+Shift+2") in the freedesktop shortcuts format the GlobalShortcuts portal
// takes as a preferred trigger ("SHIFT+LOGO+2": CTRL, ALT, SHIFT, LOGO and an XKB key name).
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorlek::wayland {

/// Fails with the accelerator parser's message when the text names no valid combination.
Result<std::string> xdg_shortcut_trigger(std::string_view accelerator);

}  // namespace vorlek::wayland
