#pragma once
// Screen capture and window list services. No X11 or GTK types here: the capture logic is
// written against these interfaces and tested with fakes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace vorlek {

/// An 8-bit RGBA picture, rows top to bottom, 4 bytes per pixel, not premultiplied.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
};

/// One monitor as the screen service reports it. Position and size are logical units
/// (pixels divided by the display scale); the picture is taken at full pixel resolution.
struct MonitorInfo {
  std::string name;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float scale = 1.0f;
  bool primary = false;
  // Pixel geometry in root-window coordinates (what the grab uses).
  int32_t px = 0;
  int32_t py = 0;
  uint32_t pwidth = 0;
  uint32_t pheight = 0;
};

class ScreenService {
 public:
  virtual ~ScreenService() = default;
  /// Monitors in a stable order (sorted by position, top-left first), so an index stays valid
  /// between runs while the arrangement is unchanged.
  virtual Result<std::vector<MonitorInfo>> monitors() = 0;
  /// The monitor's picture at full pixel resolution, alpha forced opaque.
  virtual Result<RgbaImage> capture(const MonitorInfo& monitor) = 0;
  /// Whether pictures can be had at all. Always where the program reads the screen itself; where
  /// a desktop service hands them out, the reason when that service is missing.
  virtual Status availability() { return {}; }
  /// Why the desktop's service refused the pictures asked for since the last call, if it did
  /// (once: the answer is forgotten when read). Never where the program reads the screen itself.
  virtual std::optional<std::string> take_refusal() { return std::nullopt; }
};

/// One top-level window of any application, as the window list service sees it.
/// Every property is optional: a value the service cannot read is absent.
struct ListedWindow {
  std::optional<int64_t> pid;
  std::optional<bool> minimized;
  std::optional<int32_t> x;
  std::optional<int32_t> y;
  std::optional<uint32_t> width;
  std::optional<uint32_t> height;
  std::optional<int32_t> z;  // larger = nearer the front
  std::optional<std::string> title;
  std::optional<std::string> app;
};

class WindowListService {
 public:
  virtual ~WindowListService() = default;
  /// All top-level windows, front-most first; geometry in root coordinates, logical units,
  /// frame extents included.
  virtual Result<std::vector<ListedWindow>> windows() = 0;
};

}  // namespace vorlek
