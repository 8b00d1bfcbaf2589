#pragma once
// The window shell: the program's windows by label, the main thread, exit and restart.
// Implementations marshal every call to the UI thread themselves, so callers may use it from
// any thread; a call from the UI thread runs directly.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "util/result.h"

namespace vorlek {

struct WindowSpec {
  std::string label;
  std::string title;
  std::string page;  // start document, e.g. "index.html", "overlay.html"
  std::optional<double> x, y;  // logical position; none = the shell's choice
  double width = 800, height = 600;  // logical inner size
  std::optional<double> min_width, min_height;
  bool center = false;
  bool decorations = true;
  bool resizable = true;
  bool always_on_top = false;
  bool shadow = true;
  bool visible = true;
  /// Overlay windows only: the frozen picture, which the shell may paint natively under the page
  /// so it is on screen before the page has loaded it.
  std::shared_ptr<const RgbaImage> backdrop;
  /// Overlay windows only: the capture starts by picking a window, so a page waiting in standby
  /// draws that hint in its first frame.
  bool picks_windows = false;
};

class WindowShell {
 public:
  virtual ~WindowShell() = default;
  virtual Status create_window(const WindowSpec& props) = 0;
  virtual bool exists(const std::string& label) = 0;
  virtual std::vector<std::string> labels() = 0;
  virtual Status show(const std::string& label) = 0;
  virtual Status hide(const std::string& label) = 0;
  virtual Status unminimize(const std::string& label) = 0;
  virtual Status focus(const std::string& label) = 0;
  virtual Status close(const std::string& label) = 0;
  virtual Result<bool> is_visible(const std::string& label) = 0;
  virtual Status set_size(const std::string& label, double width, double height) = 0;
  virtual Status set_position(const std::string& label, double x, double y) = 0;
  virtual Status center(const std::string& label) = 0;
  /// From now on the user's close request hides the window instead of closing it.
  virtual Status set_hide_on_close(const std::string& label) = 0;
  /// Puts an overlay's frozen picture on screen ahead of its window (while the picture is still
  /// being saved for the page). The window itself comes with create_window; a shell without such
  /// a fast path ignores this. Returns at once.
  virtual void present_backdrop(const WindowSpec& props) {}
  /// Takes a presented picture away again when its capture failed.
  virtual void withdraw_backdrop(const std::string& label) {}
  /// Runs `task` on the UI thread later; fails when the loop no longer runs.
  virtual Status post_to_main(std::function<void()> task) = 0;
  virtual void exit(int status) = 0;
  /// Ends this process and starts the same executable again.
  virtual void restart() = 0;
};

/// Delivers events to pages: to every window, or to one window by label.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual Status emit(const std::string& event, const std::string& payload_json) = 0;
  virtual Status emit_to(const std::string& label, const std::string& event, const std::string& payload_json) = 0;
};

}  // namespace vorlek
