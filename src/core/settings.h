#pragma once
// The settings record, its file "settings.json" and the commands that read and save it.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app.h"
#include "util/result.h"

namespace vorlek {

struct Settings {
  std::string save_dir;
  std::string retention;
  std::string hotkey;
  std::string hotkey_last_region;
  bool autostart = false;
  std::string theme;
  std::string server_url;
  std::string server_token;
  bool quick_copy = false;
  std::string capture_mode;
  bool operator==(const Settings&) const = default;
};

std::string default_theme();
std::string default_hotkey();
std::string default_hotkey_last_region();
std::string default_capture_mode();
Settings default_settings(const AppPaths& paths);

/// Reads a record from a JSON object: `save_dir` and `retention` are required, the others take
/// their per-key defaults, a value of the wrong type fails. The error names the field.
Result<Settings> settings_from_json(const nlohmann::json& obj);
/// All ten keys, in record order (the answer of `get_settings`).
nlohmann::ordered_json settings_to_json(const Settings& s);
/// The file's text: pretty, two-space indent, record order, without `server_token`.
std::string settings_file_text(const Settings& s);

/// The folder holding settings.json and last_region.json (created on every call; a failure to
/// create it is ignored).
std::filesystem::path config_dir(const App& app);
std::filesystem::path settings_path(const App& app);

enum class TokenLookup { Include, Skip };
/// Never fails: a missing or unreadable file gives the default record. Only the settings page
/// and the upload read `server_token`; every other caller skips the credential store, so the
/// keyring is not asked (or unlocked) for a capture or a page start.
Settings load_settings(const App& app, TokenLookup token = TokenLookup::Include);
/// Replaces `server_token` by the credential store's token when the store holds one.
void fill_server_token(const App& app, Settings& settings);

enum class TokenWrite {
  /// The record's token is the user's choice: stored, or removed when empty.
  Store,
  /// The record was loaded without the token: the stored one stays as it is. A token the record
  /// still carries came from an older file and moves into the store unless the store holds one.
  KeepStored,
};
Status persist_settings(const App& app, const Settings& settings, TokenWrite token = TokenWrite::Store);
void apply_autostart(const App& app, bool enabled);

/// The `set_settings` command: validation, hotkey re-registration, save and side effects.
/// With KeepStored (a caller that was never shown the token) the requested token is ignored.
Status set_settings(App& app, Settings requested, TokenWrite token = TokenWrite::Store);

}  // namespace vorlek
