#pragma once
#include "core/app.h"
#include "util/result.h"

namespace vorlek {
/// Builds the tray icon and its menu ("show", "capture", "quit").
Status build_tray(App& app);
/// The menu's handler, by item id; an unknown id is ignored.
void on_tray_menu_item(App& app, const std::string& id);
}  // namespace vorlek
