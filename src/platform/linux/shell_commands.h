#pragma once
#include "core/command_table.h"
#include "platform/window_shell.h"

namespace vorlek::linux_platform {
/// Window-shell services that pages call for their own window and the desktop
/// ("shell:window_close", "shell:open_url", ...).
void register_shell_commands(CommandTable& table, WindowShell& shell);
}  // namespace vorlek::linux_platform
