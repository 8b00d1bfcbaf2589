// Capture, overlay and window-list commands.
#include <unistd.h>

#include "capture/capture_flow.h"
#include "capture/last_region_capture.h"
#include "capture/own_windows.h"
#include "capture/region_copy.h"
#include "core/commands.h"

namespace vorlek {

// Binds command names to the capture functions; the handlers turn a Status or Result into an
// Answer. They hold `app` by reference and run after this function has returned, so the App must
// outlive the table.
void register_capture_commands(CommandTable& t, App& app) {
  // False lets the configured mode decide, while the debug command below passes true to force a
  // selection. A null answer means the capture was started, not that it finished: the
  // photographing runs in a spawned task whose errors do not reach this caller.
  t.add("capture_now", {}, [&app](const Caller&) -> Answer { return null_or_error(do_capture(app, false)); });
  t.add("debug_trigger_new_region_capture", {},
        [&app](const Caller&) -> Answer { return null_or_error(do_capture(app, true)); });
  t.add("debug_trigger_last_region_capture", {},
        [&app](const Caller&) -> Answer { return null_or_error(do_capture_last_region(app)); });
  t.add<std::string>("set_capture_mode", {"mode"}, [&app](const Caller&, std::string mode) -> Answer {
    return null_or_error(set_capture_mode(app, mode));
  });
  t.add<std::string>("get_overlay_state", {"label"}, [&app](const Caller&, std::string label) -> Answer {
    return get_overlay_state(app, label);
  });
  // The functions behind this and the following closing commands return nothing, so these handlers
  // answer null without an error branch.
  t.add("cancel_capture", {}, [&app](const Caller&) -> Answer {
    cancel_capture(app);
    return Json(nullptr);
  });
  t.add<std::string>("close_overlay", {"label"}, [&app](const Caller&, std::string label) -> Answer {
    close_overlay(app, label);
    return Json(nullptr);
  });
  t.add<std::string>("close_other_overlays", {"keep"}, [&app](const Caller&, std::string keep) -> Answer {
    close_other_overlays(app, keep);
    return Json(nullptr);
  });
  t.add("dismiss_to_background", {}, [&app](const Caller&) -> Answer {
    dismiss_to_background(app);
    return Json(nullptr);
  });
  // The rectangle is in pixels of the frozen picture, not in the monitor's layout units. The
  // answer is the path of the written crop, and a successful call also closes the overlays.
  t.add<std::string, uint32_t, uint32_t, uint32_t, uint32_t>(
      "finish_capture", {"label", "x", "y", "width", "height"},
      [&app](const Caller&, std::string label, uint32_t x, uint32_t y, uint32_t w, uint32_t h) -> Answer {
        auto path = finish_capture(app, label, x, y, w, h);
        if (!path) return err(path.error());
        return Json(*path);
      });
  // Takes the same arguments as finish_capture, but leaves the overlays open and answers with the
  // path of a history file.
  t.add<std::string, uint32_t, uint32_t, uint32_t, uint32_t>(
      "copy_capture_region", {"label", "x", "y", "width", "height"},
      [&app](const Caller&, std::string label, uint32_t x, uint32_t y, uint32_t w, uint32_t h) -> Answer {
        auto path = copy_capture_region(app, label, x, y, w, h);
        if (!path) return err(path.error());
        return Json(*path);
      });
  // The process id lets the listing drop this program's own windows, so that they cannot be
  // offered as something to pick.
  t.add("list_capture_windows", {}, [&app](const Caller&) -> Answer {
    auto list = list_capture_windows(app, static_cast<int64_t>(::getpid()));
    if (!list) return err(list.error());
    return win_rects_json(*list);
  });
}

}  // namespace vorlek
