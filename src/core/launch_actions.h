#pragma once
// What the running instance does for a launch's request (its own or one passed on by a later launch).
#include "core/app.h"
#include "core/command_line.h"
#include "util/result.h"

namespace vorlek {

Status carry_out_launch(App& app, const LaunchRequest& request);

}  // namespace vorlek
