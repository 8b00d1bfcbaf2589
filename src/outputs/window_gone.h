#pragma once
// What the program keeps for a window that the user closed outside its page (through the window
// manager's close button or Alt+F4).
#include <string>

#include "core/app.h"

namespace vorlek {

/// Drops what belongs to a window that is gone: a pin's picture leaves PinStore.
void forget_window(App& app, const std::string& label);

}  // namespace vorlek
