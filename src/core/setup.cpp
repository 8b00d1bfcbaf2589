#include "core/setup.h"

#include "core/settings.h"
#include "core/tray_menu.h"
#include "hotkeys/hotkeys.h"
#include "outputs/history_retention.h"

namespace vorlek {

WindowSpec main_window_spec() {
  WindowSpec spec;
  spec.label = "main";
  spec.title = "Vorlek";
  spec.page = "index.html";
  spec.width = 680;
  spec.height = 580;
  spec.min_width = 420;
  spec.min_height = 360;
  spec.center = true;
  spec.resizable = true;
  spec.decorations = true;
  spec.visible = true;
  return spec;
}

Status run_setup_step(App& app) {
  const Settings settings = load_settings(app, TokenLookup::Skip);
  (void)apply_hotkeys_for(app, settings);  // failures show only through the hotkey status
  apply_autostart(app, settings.autostart);
  (void)run_retention(app);
  if (app.shell->exists("main")) (void)app.shell->set_hide_on_close("main");
  return build_tray(app);  // without a tray the program could not be reached again
}

}  // namespace vorlek
