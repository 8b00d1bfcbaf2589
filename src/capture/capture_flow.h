#pragma once
// A capture: trigger → permission → own windows hidden → every monitor photographed →
// overlay windows (or the editor in fullscreen mode), and the commands that end it.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app.h"
#include "platform/screen.h"
#include "util/result.h"

namespace vorlek {

/// The permission text returned when the screen may not be recorded.
extern const char* const kPermissionText;

Status ensure_screen_permission(App& app);
/// `mode` overrides the settings' capture mode for this capture only ("" keeps the setting).
Status do_capture(App& app, bool force_select, const std::string& mode = "");
Status do_capture_core(App& app, bool force_select, const std::string& mode = "");

bool is_blank(const RgbaImage& image);
Result<RgbaImage> capture_monitor_with_retry(App& app, const MonitorInfo& monitor, size_t index);

std::string overlay_label(size_t index);
std::string scratch_file_name(size_t index);
/// Writes the picture as an 8-bit RGBA PNG scratch file; the error is the writer's text.
Status write_scratch_png(const std::filesystem::path& path, const RgbaImage& image);

/// Builds the overlay windows on the main thread (one per entry, a failed build logged).
struct OverlayEntry {
  std::string label;
  MonitorCapture record;
  std::shared_ptr<const RgbaImage> picture;
  bool picks_windows = false;  // the capture starts by picking a window
};
void create_overlay_windows(App& app, const std::vector<OverlayEntry>& entries);
WindowSpec overlay_window_spec(const OverlayEntry& entry);

void close_overlays(App& app);
void close_other_overlays(App& app, const std::string& keep);
void close_overlay(App& app, const std::string& label);
void cancel_capture(App& app);
void dismiss_to_background(App& app);
Result<nlohmann::ordered_json> get_overlay_state(App& app, const std::string& label);
Result<std::string> finish_capture(App& app, const std::string& label, uint32_t x, uint32_t y, uint32_t width,
                                   uint32_t height);
Status set_capture_mode(App& app, const std::string& mode);

}  // namespace vorlek
