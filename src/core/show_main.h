#pragma once
#include "core/app.h"

namespace vorlek {
/// Brings the main window back: un-minimised, shown and focused. (The activation-policy and
/// show-application steps of other desktops have no X11 counterpart.)
void show_main_window(App& app);
}  // namespace vorlek
