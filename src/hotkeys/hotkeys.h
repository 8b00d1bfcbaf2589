#pragma once
// Registration of the two global hotkeys, their status and the hotkey commands.
#include <string>

#include "core/app.h"
#include "core/records.h"
#include "util/result.h"

namespace vorlek {

struct Settings;

/// Replaces all registrations by those of `settings`, stores the status and emits it.
HotkeyStatus apply_hotkeys_for(App& app, const Settings& settings);
std::string friendly_hotkey_error(const std::string& hotkey, const std::string& raw_error);

Status set_hotkey(App& app, const std::string& hotkey);
Status set_hotkey_last_region(App& app, const std::string& hotkey);
void suspend_hotkeys(App& app);
HotkeyStatus resume_hotkeys(App& app);
HotkeyStatus get_hotkey_status(const App& app);

nlohmann::ordered_json hotkey_status_json(const HotkeyStatus& status);

}  // namespace vorlek
