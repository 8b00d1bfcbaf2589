#pragma once
// Records exchanged between the core and the pages.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vorlek {

struct RgbaImage;

struct MonitorCapture {
  std::string png_path;
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  float scale = 1.0f;
  uint32_t phys_width = 0, phys_height = 0;
  bool force_select = false;
  bool auto_commit = false;
  /// The mode this capture was asked for; empty: the mode in the settings.
  std::string capture_mode;
  /// The frozen picture itself while the capture's overlays are open, so a crop needs no
  /// decoding; never sent to a page. Dropped when the overlays close (the scratch file stays).
  std::shared_ptr<const RgbaImage> picture;
};

struct HotkeySlot {
  std::string accelerator;
  bool ok = true;
  std::optional<std::string> error;
  bool operator==(const HotkeySlot&) const = default;
};

struct HotkeyStatus {
  HotkeySlot new_region;
  HotkeySlot last_region;
  bool operator==(const HotkeyStatus&) const = default;
};

}  // namespace vorlek
