#pragma once
#include "core/command_table.h"
#include "platform/linux/shell/gtk_shell.h"

namespace vorlek::linux_platform {
/// Window-shell services that pages call for their own window and the desktop
/// ("shell:window_close", "shell:open_url", "shell:pick_folder", ...).
void register_shell_commands(CommandTable& table, GtkShell& shell);
}  // namespace vorlek::linux_platform
