#include "core/setup.h"

#include "core/settings.h"
#include "core/tray_menu.h"
#include "hotkeys/hotkeys.h"
#include "outputs/history_retention.h"

namespace vorlek {

WindowSpec main_window_spec() {
  WindowSpec props;
  props.label = "main";
  props.title = "Vorlek";
  props.page = "index.html";
  props.width = 680;
  props.height = 580;
  props.min_width = 420;
  props.min_height = 360;
  props.center = true;
  props.resizable = true;
  props.decorations = true;
  props.visible = true;
  return props;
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
