#pragma once
#include "core/app.h"
#include "util/result.h"

namespace vorlek {
/// The one-time set-up step, on the main thread once the main window exists.
Status run_setup_step(App& app);
/// The main window as the program declares it.
WindowSpec main_window_spec();
}  // namespace vorlek
