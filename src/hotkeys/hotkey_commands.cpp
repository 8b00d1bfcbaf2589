// Hotkey commands.
#include "core/commands.h"
#include "hotkeys/hotkeys.h"

namespace vorlek {

// The handlers hold `app` by reference, so it must outlive their use through the table.
void register_hotkey_commands(CommandTable& t, App& app) {
  t.add<std::string>("set_hotkey", {"hotkey"}, [&app](const Caller&, std::string h) -> Answer {
    return null_or_error(set_hotkey(app, h));
  });
  t.add<std::string>("set_hotkey_last_region", {"hotkey"}, [&app](const Caller&, std::string h) -> Answer {
    return null_or_error(set_hotkey_last_region(app, h));
  });
  // Answers null, since suspending leaves the stored status as it was.
  t.add("suspend_hotkeys", {}, [&app](const Caller&) -> Answer {
    suspend_hotkeys(app);
    return Json(nullptr);
  });
  // Registers anew and answers the fresh status, because a combination may have been taken
  // meanwhile.
  t.add("resume_hotkeys", {}, [&app](const Caller&) -> Answer { return hotkey_status_json(resume_hotkeys(app)); });
  t.add("get_hotkey_status", {},
        [&app](const Caller&) -> Answer { return hotkey_status_json(get_hotkey_status(app)); });
}

}  // namespace vorlek
