#pragma once
// Keeping the program's own windows out of its screenshots, and the list of other windows
// for window picking.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app.h"
#include "util/result.h"

namespace vorlek {

/// Hides every visible window except pins and overlays; pauses 140 ms when it hid any.
std::vector<std::string> hide_own_windows_for_capture(App& app);
/// Adds windows to HiddenForCapture, keeping those an unfinished capture hid before.
void remember_hidden_windows(App& app, const std::vector<std::string>& labels);
/// Shows again the windows listed in HiddenForCapture (not focused) and empties the list.
void restore_hidden_windows(App& app);

struct WinRect {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  int32_t z = 0;
  std::string title, app;
};

/// Other applications' windows, front-most first.
Result<std::vector<WinRect>> list_capture_windows(App& app, int64_t own_pid);
nlohmann::ordered_json win_rects_json(const std::vector<WinRect>& rects);

bool starts_with(const std::string& text, const char* prefix);

}  // namespace vorlek
