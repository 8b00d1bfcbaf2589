#pragma once
#include "core/app.h"
#include "core/command_table.h"

namespace vorlek {

using Json = nlohmann::ordered_json;

/// Fills the table with every command of the program.
void register_all_commands(CommandTable& table, App& app);

void register_core_commands(CommandTable& table, App& app);
void register_capture_commands(CommandTable& table, App& app);
void register_output_commands(CommandTable& table, App& app);
void register_hotkey_commands(CommandTable& table, App& app);

/// Turns a Status into a command answer (null on success).
inline Answer null_or_error(const Status& st) {
  if (!st) return err(st.error());
  return Json(nullptr);
}

}  // namespace vorlek
