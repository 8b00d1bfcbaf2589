/*
 * Loads, checks and saves the settings record and applies the side effects of a change. Loading
 * falls back to complete defaults when the file can't be read, parsed or converted; the server
 * token is left out of the written file and merged in from the credential store on request.
 * set_settings works in a fixed order: compare with the stored record, try changed hotkeys,
 * persist, then save folder, retention, autostart and theme event. An error up to and including
 * persisting returns early, so the later steps run only for saved settings.
 */
#include "core/settings.h"

#include <fmt/format.h>

#include "hotkeys/hotkeys.h"
#include "outputs/history_retention.h"
#include "util/files.h"
#include "util/json_read.h"
#include "util/text.h"

namespace vorlek {

namespace fs = std::filesystem;

std::string default_theme() { return "dark"; }
std::string default_hotkey() { return "Cmd+Shift+2"; }
std::string default_hotkey_last_region() { return "Cmd+Shift+1"; }
std::string default_capture_mode() { return "fullscreen"; }

// Prefers the pictures folder, then home, then the temporary folder: with pictures_dir
// "/p/Pictures", save_dir becomes "/p/Pictures/Vorlek".
Settings default_settings(const AppPaths& paths) {
  fs::path base;
  if (paths.pictures_dir)
    base = *paths.pictures_dir;
  else if (paths.home_dir)
    base = *paths.home_dir;
  else
    base = fs::temp_directory_path();
  Settings s;
  s.save_dir = path_to_text(base / "Vorlek");
  s.retention = "never";
  s.hotkey = default_hotkey();
  s.hotkey_last_region = default_hotkey_last_region();
  s.theme = default_theme();
  s.capture_mode = default_capture_mode();
  return s;
}

Result<Settings> settings_from_json(const nlohmann::json& obj) {
  if (!obj.is_object()) return err("invalid type: expected a settings object");
  Settings s;
  // Each read in record order; the first failure names its field.
#define VORLEK_READ(field, expr)          \
  {                                       \
    auto r = (expr);                      \
    if (!r) return err(r.error());        \
    s.field = std::move(r.value());       \
  }
  // save_dir and retention have no fallback, so a file lacking either is refused and load_settings
  // returns defaults for everything; the other keys bring a default for files that lack them.
  VORLEK_READ(save_dir, read_string_field(obj, "save_dir"));
  VORLEK_READ(retention, read_string_field(obj, "retention"));
  VORLEK_READ(hotkey, read_string_field_or(obj, "hotkey", default_hotkey()));
  VORLEK_READ(hotkey_last_region, read_string_field_or(obj, "hotkey_last_region", default_hotkey_last_region()));
  VORLEK_READ(autostart, read_bool_field_or(obj, "autostart", false));
  VORLEK_READ(theme, read_string_field_or(obj, "theme", default_theme()));
  VORLEK_READ(server_url, read_string_field_or(obj, "server_url", ""));
  VORLEK_READ(server_token, read_string_field_or(obj, "server_token", ""));
  VORLEK_READ(quick_copy, read_bool_field_or(obj, "quick_copy", false));
  VORLEK_READ(capture_mode, read_string_field_or(obj, "capture_mode", default_capture_mode()));
#undef VORLEK_READ
  return s;
}

nlohmann::ordered_json settings_to_json(const Settings& s) {
  nlohmann::ordered_json j;
  j["save_dir"] = s.save_dir;
  j["retention"] = s.retention;
  j["hotkey"] = s.hotkey;
  j["hotkey_last_region"] = s.hotkey_last_region;
  j["autostart"] = s.autostart;
  j["theme"] = s.theme;
  j["server_url"] = s.server_url;
  j["server_token"] = s.server_token;
  j["quick_copy"] = s.quick_copy;
  j["capture_mode"] = s.capture_mode;
  return j;
}

std::string settings_file_text(const Settings& s) {
  nlohmann::ordered_json j = settings_to_json(s);
  j.erase("server_token");  // the token lives only in the credential store
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

fs::path config_dir(const App& app) {
  const fs::path dir = app.paths.config_dir ? *app.paths.config_dir : fs::temp_directory_path();
  (void)create_dirs(dir);
  return dir;
}

fs::path settings_path(const App& app) { return config_dir(app) / "settings.json"; }

Settings load_settings(const App& app, TokenLookup token) {
  const auto path = settings_path(app);
  auto text = read_text_file(path);
  if (!text) return default_settings(app.paths);
  auto parsed = parse_json_strict(*text);
  if (!parsed) return default_settings(app.paths);
  auto settings = settings_from_json(*parsed);
  if (!settings) return default_settings(app.paths);
  if (token == TokenLookup::Include) fill_server_token(app, *settings);
  return std::move(settings.value());
}

void fill_server_token(const App& app, Settings& settings) {
  // The credential store wins; a token still in the file (written by an older version) is the
  // fallback until the next save moves it into the store.
  if (!app.credentials) return;
  auto stored = app.credentials->lookup();
  // Both levels are checked: a failed lookup or an empty answer leaves the file's token in place.
  if (stored && stored->has_value()) settings.server_token = **stored;
}

namespace {
// Store writes the given token, and an empty one clears the store. KeepStored touches the store
// only when the settings carry a token, and then fills it only if it holds none, so a token
// already held is not overwritten.
Status save_token(const App& app, const Settings& settings, TokenWrite how) {
  if (!app.credentials) return {};
  if (how == TokenWrite::Store)
    return settings.server_token.empty() ? app.credentials->clear() : app.credentials->store(settings.server_token);
  if (settings.server_token.empty()) return {};
  // A token from an older file: the file is about to lose it, so it must reach the store first.
  auto held = app.credentials->lookup();
  if (!held) return err(held.error());
  if (held->has_value()) return {};
  return app.credentials->store(settings.server_token);
}
}  // namespace

Status persist_settings(const App& app, const Settings& settings, TokenWrite token) {
  const auto path = settings_path(app);
  // The token goes first: settings_file_text drops it, so rewriting the file before a failed store
  // could lose the only copy.
  if (auto st = save_token(app, settings, token); !st) return st;
  return write_file_atomic(path, settings_file_text(settings));
}

void apply_autostart(const App& app, bool enabled) {
  if (!app.autostart) return;
  (void)(enabled ? app.autostart->enable() : app.autostart->disable());
}


Status set_settings(App& app, Settings r, TokenWrite token) {
  // Only hotkeys and theme are compared: the stored token is not needed.
  const Settings stored = load_settings(app, TokenLookup::Skip);
  // Whatever token the caller sent is discarded; what remains is the one from an older file, or
  // empty.
  if (token == TokenWrite::KeepStored) r.server_token = stored.server_token;
  // Blank hotkeys are exempt, so two empty strings may match without an error.
  if (!trim_white_space(r.hotkey).empty() && r.hotkey == r.hotkey_last_region)
    return err("Ikkala hotkey bir xil bo'lishi mumkin emas ('Yangi region' va 'Oxirgi region')");

  const bool new_region_changed = r.hotkey != stored.hotkey;
  const bool last_region_changed = r.hotkey_last_region != stored.hotkey_last_region;
  if (new_region_changed || last_region_changed) {
    const HotkeyStatus status = apply_hotkeys_for(app, r);
    std::vector<std::string> errors;
    // Only a slot changed in this call can refuse the save; an error reported for an unchanged
    // slot is ignored.
    if (new_region_changed && status.new_region.error) {
      errors.push_back(*status.new_region.error);
      r.hotkey = stored.hotkey;
    }
    if (last_region_changed && status.last_region.error) {
      errors.push_back(*status.last_region.error);
      r.hotkey_last_region = stored.hotkey_last_region;
    }
    // Rejected slots hold their stored values again by now, so the second apply works with those;
    // returning here leaves the file unwritten.
    if (!errors.empty()) {
      (void)apply_hotkeys_for(app, r);
      return err(fmt::format("{}", fmt::join(errors, " | ")));
    }
  }

  if (auto st = persist_settings(app, r, token); !st) return st;
  (void)create_dirs(fs::path(r.save_dir));
  (void)run_retention(app);
  apply_autostart(app, r.autostart);
  // Compares with the record loaded before the save; loading again here would find the new theme
  // and the event would not be sent.
  if (r.theme != stored.theme) app.emit("vorlek://theme-changed");
  return {};
}

}  // namespace vorlek
