// Settings, last region, permission and main-window commands.
#include "core/commands.h"
#include "core/last_region.h"
#include "core/record_args.h"
#include "core/settings.h"
#include "core/show_main.h"

namespace vorlek {

namespace {
// The upload token is shown and edited only on the settings page, which lives in the main window;
// other pages (the main and history pages, overlays, editor, pins) load the settings for their look
// and mode and never get it, and their loads do not ask the keyring.
bool shown_server_token(const Caller& caller) { return caller.label == "main" && caller.page == "settings.html"; }
}  // namespace

void register_core_commands(CommandTable& t, App& app) {
  t.add("get_settings", {}, [&app](const Caller& caller) -> Answer {
    if (shown_server_token(caller)) return settings_to_json(load_settings(app));
    Settings s = load_settings(app, TokenLookup::Skip);
    s.server_token.clear();  // an older file may still carry it
    return settings_to_json(s);
  });
  t.add<Settings>("set_settings", {"settings"}, [&app](const Caller& caller, Settings s) -> Answer {
    return null_or_error(
        set_settings(app, std::move(s), shown_server_token(caller) ? TokenWrite::Store : TokenWrite::KeepStored));
  });
  t.add("get_last_region", {}, [&app](const Caller&) -> Answer {
    auto r = get_last_region(app);
    return r ? last_region_to_json(*r) : Json(nullptr);
  });
  t.add<LastRegion>("set_last_region", {"region"}, [&app](const Caller&, LastRegion r) -> Answer {
    return null_or_error(set_last_region(app, r));
  });
  // X11 has no screen-recording permission: recording is always allowed.
  t.add("screen_capture_status", {}, [&app](const Caller&) -> Answer {
    return Json(!app.screen_permission || app.screen_permission->preflight());
  });
  t.add("request_screen_capture", {}, [&app](const Caller&) -> Answer {
    return Json(!app.screen_permission || app.screen_permission->request());
  });
  t.add("show_main", {}, [&app](const Caller&) -> Answer {
    show_main_window(app);
    return Json(nullptr);
  });
  t.add<double, double>("resize_main", {"width", "height"}, [&app](const Caller&, double w, double h) -> Answer {
    if (!app.shell->exists("main")) return Json(nullptr);
    (void)app.shell->set_size("main", w, h);
    (void)app.shell->center("main");
    return Json(nullptr);
  });
  t.add("relaunch_app", {}, [&app](const Caller&) -> Answer {
    app.shell->restart();
    return Json(nullptr);  // not reached: the process is replaced
  });
}

}  // namespace vorlek
