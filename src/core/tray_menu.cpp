/*
 * Builds the tray icon and turns its menu choices into showing the window, a delayed capture or
 * exit.
 */
#include "core/tray_menu.h"

#include <chrono>

#include <fmt/format.h>

#include "capture/capture_flow.h"
#include "core/show_main.h"
#include "platform/tray.h"

namespace vorlek {

using namespace std::chrono_literals;

namespace {
// "Vorlek ol": the menu closes first, then the capture starts on the main thread 200 ms later.
void delayed_capture(App& app) {
  app.spawn([&app] {
    // The wait runs in the spawned task, so the main thread stays free to close the menu.
    app.sleep(200ms);
    (void)app.shell->post_to_main([&app] {
      if (auto st = do_capture(app, false); !st) app.log(fmt::format("capture xato: {}", st.error()));
    });
  });
}
}  // namespace

void on_tray_menu_item(App& app, const std::string& id) {
  if (id == "show") {
    show_main_window(app);
  } else if (id == "capture") {
    delayed_capture(app);
  } else if (id == "quit") {
    if (app.tray) app.tray->flush();
    app.shell->exit(0);
  }
}

Status build_tray(App& app) {
  if (!app.tray) return err("tray: no tray service");
  TraySpec props;
  props.icon = app.app_icon;
  props.tooltip = "Vorlek";
  // The ids must match the strings compared in on_tray_menu_item; an id without a branch there
  // does nothing.
  props.items = {{"show", "Oynani ko'rsatish"}, {"capture", "Vorlek ol"}, {"quit", "Chiqish"}};
  // Both callbacks hold `app` by reference, so it must outlive the tray.
  props.on_activate = [&app] { show_main_window(app); };
  props.on_menu_item = [&app](const std::string& id) { on_tray_menu_item(app, id); };
  return app.tray->build(std::move(props));
}

}  // namespace vorlek
