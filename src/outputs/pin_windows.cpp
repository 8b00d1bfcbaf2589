#include "outputs/pin_windows.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/picture_limits.h"
#include "util/time.h"

namespace vorlek {

std::string pin_label(uint64_t millis) { return "pin-" + std::to_string(millis); }

WindowSpec pin_window_spec(const std::string& label, double width, double height) {
  WindowSpec props;
  props.label = label;
  props.title = "Vorlek — Pin";
  props.page = "pin.html";
  // Tiny pictures still leave room for the pin's buttons.
  props.width = std::max(width, 60.0);
  props.height = std::max(height, 40.0);
  props.resizable = false;
  props.decorations = false;
  props.always_on_top = true;
  props.shadow = true;
  return props;
}

Status pin_image(App& app, const std::string& png_b64, double width, double height, uint64_t millis) {
  // Held in memory for as long as the pin is open: the same cap as every other picture payload.
  if (auto st = check_payload_length(png_b64); !st) return st;
  // Kept as sent: the page shows whatever arrived, a broken picture included.
  std::string picture = "data:image/png;base64," + png_b64;
  const std::string label = pin_label(millis);
  app.pin_store.update([&](auto& pins) { pins[label] = std::move(picture); });
  if (auto st = app.shell->create_window(pin_window_spec(label, width, height)); !st)
    return err(fmt::format("pin oyna: {}", st.error()));
  return {};
}

Status pin_image(App& app, const std::string& png_b64, double width, double height) {
  return pin_image(app, png_b64, width, height, now_millis());
}

Result<std::string> get_pin_image(App& app, const std::string& label) {
  std::optional<std::string> picture;
  app.pin_store.update([&](const auto& pins) {
    if (auto it = pins.find(label); it != pins.end()) picture = it->second;
  });
  if (!picture) return err("pin rasmi topilmadi");
  return std::move(*picture);
}

void close_pin(App& app, const std::string& label) {
  if (app.shell->exists(label)) (void)app.shell->close(label);
  app.pin_store.update([&](auto& pins) { pins.erase(label); });
}

}  // namespace vorlek
