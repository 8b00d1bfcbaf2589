/*
 * Registers the two global hotkeys and starts a capture when one is pressed. Changes to the
 * registrations run through apply_hotkeys_for, which drops the old ones, registers both slots of a
 * Settings record, stores the HotkeyStatus in `app` and emits it. set_one_hotkey tries a new text
 * that way first and saves it only on success, while suspend_hotkeys and resume_hotkeys bracket a
 * time without hotkeys.
 */
#include "hotkeys/hotkeys.h"

#include <algorithm>
#include <cctype>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "capture/capture_flow.h"
#include "capture/last_region_capture.h"
#include "core/settings.h"
#include "platform/hotkey_service.h"

namespace vorlek {

namespace {

// True for an empty string too; a blank text means the slot is unset, which is not an error.
bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

struct SlotKind {
  const char* log_name;     // "yangi region" / "oxirgi region"
  const char* id;           // how a desktop that lists shortcuts remembers the slot
  const char* description;  // what that desktop shows for it
};

constexpr SlotKind kNewRegionSlot{"yangi region", "new-region", "Yangi region: ekranning bir qismini tanlab olish"};
constexpr SlotKind kLastRegionSlot{"oxirgi region", "last-region", "Oxirgi region: o'sha joyni qayta suratga olish"};

// The slot for the outcome of one registration attempt, logged as it is decided.
HotkeySlot slot_result(App& app, const std::string& text, const SlotKind& kind, const Status& st) {
  if (st) {
    app.log(fmt::format("hotkey ({}) ro'yxatga olindi: {}", kind.log_name, text));
    return HotkeySlot{text, true, std::nullopt};
  }
  // The log gets the service's raw error, the slot the friendly text meant for the user.
  app.log(fmt::format("hotkey ({}) '{}': {}", kind.log_name, text, st.error()));
  return HotkeySlot{text, false, friendly_hotkey_error(text, st.error())};
}

// Registers the non-blank slots together (one request where the service must ask the desktop)
// and answers both slots' status.
std::pair<HotkeySlot, HotkeySlot> register_slots(App& app, const Settings& settings, HotkeyService::Handler on_new,
                                                 HotkeyService::Handler on_last) {
  // Index 0 is the new-region slot and 1 the last-region slot in `slots`, `handlers` and `result`
  // alike.
  const std::pair<const std::string*, const SlotKind*> slots[] = {{&settings.hotkey, &kNewRegionSlot},
                                                                   {&settings.hotkey_last_region, &kLastRegionSlot}};
  HotkeyService::Handler handlers[] = {std::move(on_new), std::move(on_last)};
  HotkeySlot result[2];
  if (!app.hotkeys) {
    const Status unavailable = err("global hotkey service unavailable");
    for (int i = 0; i < 2; ++i) {
      // Without a service a set slot reports the failure, while a blank one keeps its default
      // status.
      if (!blank(*slots[i].first)) result[i] = slot_result(app, *slots[i].first, *slots[i].second, unavailable);
    }
    return {result[0], result[1]};
  }
  std::vector<HotkeyService::Binding> bindings;
  // Maps each binding back to its slot, as blank slots are left out. With only the last-region
  // hotkey set it holds {1}, and outcome 0 goes to result[1].
  std::vector<int> slot_of_binding;
  for (int i = 0; i < 2; ++i) {
    if (blank(*slots[i].first)) continue;
    bindings.push_back({slots[i].second->id, slots[i].second->description, *slots[i].first, std::move(handlers[i])});
    slot_of_binding.push_back(i);
  }
  if (bindings.empty()) return {result[0], result[1]};
  std::vector<Status> outcomes = app.hotkeys->register_hotkeys(std::move(bindings));
  for (size_t b = 0; b < slot_of_binding.size(); ++b) {
    const int i = slot_of_binding[b];
    // A service that answers with fewer outcomes than bindings makes the rest count as failed.
    const Status st = b < outcomes.size() ? outcomes[b] : err("no answer from the hotkey service");
    result[i] = slot_result(app, *slots[i].first, *slots[i].second, st);
  }
  return {result[0], result[1]};
}

void on_new_region_key(App& app, KeyState state) {
  app.log(fmt::format("hotkey (yangi region) bosildi: {}", key_state_name(state)));
  // Other key states are logged but start nothing, so one key press does not capture again on
  // release.
  if (state != KeyState::Pressed) return;
  if (auto st = do_capture(app, true); !st) app.log(fmt::format("capture (yangi region) xato: {}", st.error()));
}

void on_last_region_key(App& app, KeyState state) {
  app.log(fmt::format("hotkey (oxirgi region) bosildi: {}", key_state_name(state)));
  if (state != KeyState::Pressed) return;
  if (auto st = do_capture_last_region(app); !st)
    app.log(fmt::format("capture (oxirgi region) xato: {}", st.error()));
}

nlohmann::ordered_json slot_json(const HotkeySlot& slot) {
  nlohmann::ordered_json j;
  j["accelerator"] = slot.accelerator;
  j["ok"] = slot.ok;
  // The key is present in both cases, with null when there is no error.
  j["error"] = slot.error ? nlohmann::ordered_json(*slot.error) : nlohmann::ordered_json(nullptr);
  return j;
}

}  // namespace

nlohmann::ordered_json hotkey_status_json(const HotkeyStatus& status) {
  nlohmann::ordered_json j;
  j["new_region"] = slot_json(status.new_region);
  j["last_region"] = slot_json(status.last_region);
  return j;
}

std::string friendly_hotkey_error(const std::string& hotkey, const std::string& raw_error) {
  // The lower-cased copy serves only the search; the message shows the raw error in its own
  // spelling.
  std::string lower = raw_error;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("already registered") != std::string::npos)
    return fmt::format(
        "«{}» kombinatsiyasini boshqa dastur (yoki tizim) band qilib turibdi — Sozlamalar → Capture bo'limida "
        "boshqa kombinatsiya tanlang.",
        hotkey);
  return fmt::format("«{}» ro'yxatga olinmadi: {}", hotkey, raw_error);
}

HotkeyStatus apply_hotkeys_for(App& app, const Settings& settings) {
  // The old registrations go first, so a combination still held by this program does not block its
  // own renewal or a move to the other slot.
  if (app.hotkeys) (void)app.hotkeys->unregister_all();
  HotkeyStatus status;
  std::tie(status.new_region, status.last_region) =
      register_slots(app, settings, [&app](KeyState s) { on_new_region_key(app, s); },
                     [&app](KeyState s) { on_last_region_key(app, s); });
  // Stored before the event goes out, so a listener that asks for the status in response reads the
  // new one.
  app.hotkey_status.set(status);
  app.emit("vorlek://hotkey-status", hotkey_status_json(status));
  return status;
}

namespace {

// Shared flow of set_hotkey and set_hotkey_last_region.
Status set_one_hotkey(App& app, const std::string& text, std::string Settings::*slot, std::string Settings::*other,
                      HotkeySlot HotkeyStatus::*status_slot, const char* collision) {
  // The record is loaded without the token, which is why the save below uses KeepStored: the
  // stored token must survive a hotkey change.
  const Settings stored = load_settings(app, TokenLookup::Skip);
  // Blank texts are exempt, so both slots may be unset at once.
  if (!blank(text) && text == stored.*other) return err(collision);
  Settings next = stored;
  next.*slot = text;
  const HotkeyStatus status = apply_hotkeys_for(app, next);
  // Only the slot being changed decides: a failure of the other hotkey does not prevent the save.
  if (!(status.*status_slot).error) return persist_settings(app, next, TokenWrite::KeepStored);
  // Rolls back by registering the previous text again, which also stores and emits a second
  // status. The settings file was not touched, and the error returned is the one from the first
  // attempt, kept in `status`.
  next.*slot = stored.*slot;
  (void)apply_hotkeys_for(app, next);
  return err(*(status.*status_slot).error);
}

}  // namespace

Status set_hotkey(App& app, const std::string& hotkey) {
  // The member pointers select the slot to change, the slot to compare with and the status to
  // judge; set_hotkey_last_region passes the first two swapped.
  return set_one_hotkey(app, hotkey, &Settings::hotkey, &Settings::hotkey_last_region, &HotkeyStatus::new_region,
                        "Bu klavisha kombinatsiyasi 'Oxirgi region' hotkeyiga band");
}

Status set_hotkey_last_region(App& app, const std::string& hotkey) {
  return set_one_hotkey(app, hotkey, &Settings::hotkey_last_region, &Settings::hotkey, &HotkeyStatus::last_region,
                        "Bu klavisha kombinatsiyasi 'Yangi region' hotkeyiga band");
}

// Neither the settings nor the stored status change, so get_hotkey_status still reports the last
// registration while the keys are off.
void suspend_hotkeys(App& app) {
  if (app.hotkeys) (void)app.hotkeys->unregister_all();
}

// Reads the settings again, so the keys that come back are those saved by now, not those active
// before the suspension.
HotkeyStatus resume_hotkeys(App& app) { return apply_hotkeys_for(app, load_settings(app, TokenLookup::Skip)); }

HotkeyStatus get_hotkey_status(const App& app) { return app.hotkey_status.get(); }

}  // namespace vorlek
