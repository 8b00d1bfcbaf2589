/*
 * Takes the program's own windows off the screen for a capture and brings them back afterwards,
 * and lists other windows for picking. Hiding returns the labels it hid; the caller passes them to
 * app.hidden_for_capture, which restoring later empties. The window listing is independent of that
 * state: it filters and sorts what the window service reports and converts it to JSON.
 */
#include "capture/own_windows.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <fmt/format.h>

#include "platform/screen.h"

namespace vorlek {

// Searching backwards from position 0 can only match at the start, so the rest of the text is not
// scanned.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::vector<std::string> hide_own_windows_for_capture(App& app) {
  std::vector<std::string> hidden;
  for (const auto& label : app.shell->labels()) {
    // Pins stay on screen and can therefore be part of the picture. Overlays are closed by the
    // capture flow instead of being hidden here.
    if (starts_with(label, "pin-") || starts_with(label, "overlay-")) continue;
    auto visible = app.shell->is_visible(label);
    // Windows that were already hidden are not recorded, so restoring does not open them. One
    // whose visibility cannot be read is left alone.
    if (!visible || !*visible) continue;
    (void)app.shell->hide(label);
    hidden.push_back(label);
  }
  // Give the window system time to take them off the screen before it is photographed.
  if (!hidden.empty()) app.sleep(std::chrono::milliseconds(140));
  return hidden;
}

void remember_hidden_windows(App& app, const std::vector<std::string>& labels) {
  // Another capture may still be under way (a second trigger, or a last-region capture falling
  // back to a selection): what it hid must come back too, so the list only grows until restored.
  app.hidden_for_capture.update([&](std::vector<std::string>& hidden) {
    for (const auto& label : labels)
      if (std::find(hidden.begin(), hidden.end(), label) == hidden.end()) hidden.push_back(label);
  });
}

void restore_hidden_windows(App& app) {
  // Taking the list empties it, so a second call shows nothing again unless a capture hid more.
  for (const auto& label : app.hidden_for_capture.take()) {
    // A window may have been closed since it was hidden.
    if (app.shell->exists(label)) (void)app.shell->show(label);
  }
}

namespace {
bool equals_ignoring_ascii_case(const std::string& a, const char* b) {
  const std::string other(b);
  // The sizes are compared first because this form of std::equal reads as many characters from the
  // second string as the first one has.
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           // The casts matter: passing a negative char to std::tolower is undefined.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

Result<std::vector<WinRect>> list_capture_windows(App& app, int64_t own_pid) {
  if (!app.window_list) return err("oyna ro'yxati: no window list service");
  auto listed = app.window_list->windows();
  if (!listed) return err(fmt::format("oyna ro'yxati: {}", listed.error()));
  std::vector<WinRect> out;
  for (const auto& w : *listed) {
    // A window without a known process id is kept here; the name check below can still drop it.
    if (w.pid && *w.pid == own_pid) continue;
    if (w.minimized.value_or(false)) continue;
    // A missing size counts as 0 and is dropped, which is what makes dereferencing width and
    // height below valid.
    if (w.width.value_or(0) < 48 || w.height.value_or(0) < 48) continue;
    const std::string app_name = w.app.value_or("");
    if (app_name == "Dock" || app_name == "Window Server" || equals_ignoring_ascii_case(app_name, "vorlek")) continue;
    out.push_back(WinRect{w.x.value_or(0), w.y.value_or(0), *w.width, *w.height, w.z.value_or(0),
                          w.title.value_or(""), app_name});
  }
  // A higher z comes first; windows with equal z keep the order the service gave them.
  std::stable_sort(out.begin(), out.end(), [](const WinRect& a, const WinRect& b) { return a.z > b.z; });
  return out;
}

nlohmann::ordered_json win_rects_json(const std::vector<WinRect>& rects) {
  // Starting from an explicit array makes an empty list come out as [] rather than null.
  auto arr = nlohmann::ordered_json::array();
  for (const auto& r : rects) {
    nlohmann::ordered_json j;
    j["x"] = r.x;
    j["y"] = r.y;
    j["width"] = r.width;
    j["height"] = r.height;
    j["z"] = r.z;
    j["title"] = r.title;
    j["app"] = r.app;
    arr.push_back(std::move(j));
  }
  return arr;
}

}  // namespace vorlek
