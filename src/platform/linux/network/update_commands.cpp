/*
 * Registers two commands that call one shared updater and turn its results into JSON answers. The
 * handlers capture the updater by reference, so it must outlive the command table.
 */
#include "platform/linux/network/update_commands.h"

namespace vorlek::linux_platform {

void register_update_commands(CommandTable& t, SelfUpdater& updater) {
  t.add(
      "shell:check_update", {},
      [&updater](const Caller&) -> Answer {
        auto offer = updater.check();
        if (!offer) return err(offer.error());
        // A failed check was answered above; this is a successful one with nothing to offer.
        if (!*offer) return nlohmann::ordered_json(nullptr);
        nlohmann::ordered_json j;
        j["version"] = (*offer)->version;
        j["notes"] = (*offer)->notes;
        return j;
      },
      RunOn::Background);
  t.add(
      "shell:install_update", {},
      [&updater](const Caller&) -> Answer {
        if (auto st = updater.install(); !st) return err(st.error());
        return nlohmann::ordered_json(nullptr);
      },
      RunOn::Background);
}

}  // namespace vorlek::linux_platform
