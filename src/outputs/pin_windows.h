#pragma once
// Pin windows: small borderless always-on-top windows, each showing one picture kept in PinStore.
#include <cstdint>
#include <string>

#include "core/app.h"
#include "util/result.h"

namespace vorlek {

/// "pin-" and the milliseconds since the Unix epoch.
std::string pin_label(uint64_t millis);

/// The pin window's properties for a picture shown at `width` × `height` logical pixels.
WindowSpec pin_window_spec(const std::string& label, double width, double height);

/// Keeps the picture under a new pin label (taken from `millis`) and opens its window.
Status pin_image(App& app, const std::string& png_b64, double width, double height, uint64_t millis);
/// The same, with the label taken from the clock.
Status pin_image(App& app, const std::string& png_b64, double width, double height);

/// The pin's picture as a PNG data URL.
Result<std::string> get_pin_image(App& app, const std::string& label);

/// Closes the pin's window if it is still there and forgets its picture. Never fails.
void close_pin(App& app, const std::string& label);

}  // namespace vorlek
