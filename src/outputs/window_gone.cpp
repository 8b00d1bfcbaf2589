/*
 * Passes labels starting with "pin-" to close_pin and ignores others.
 */
#include "outputs/window_gone.h"

#include "outputs/pin_windows.h"

namespace vorlek {

void forget_window(App& app, const std::string& label) {
  if (label.rfind("pin-", 0) == 0) close_pin(app, label);
}

}  // namespace vorlek
