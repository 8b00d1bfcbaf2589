/*
 * Fills one command table from four registration groups, all given the same app.
 */
#include "core/commands.h"

namespace vorlek {

void register_all_commands(CommandTable& table, App& app) {
  register_core_commands(table, app);
  register_capture_commands(table, app);
  register_output_commands(table, app);
  register_hotkey_commands(table, app);
}

}  // namespace vorlek
