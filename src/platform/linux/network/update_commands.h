#pragma once
#include "core/command_table.h"
#include "platform/linux/network/self_update.h"

namespace vorlek::linux_platform {
/// "shell:check_update" (the newer version or null) and "shell:install_update"; both wait on the
/// network, so they run beside the command queue.
void register_update_commands(CommandTable& table, SelfUpdater& updater);
}  // namespace vorlek::linux_platform
