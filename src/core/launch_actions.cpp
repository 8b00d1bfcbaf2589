#include "core/launch_actions.h"

#include "capture/capture_flow.h"
#include "capture/last_region_capture.h"
#include "core/show_main.h"
#include "outputs/editor_window.h"

namespace vorlek {

Status carry_out_launch(App& app, const LaunchRequest& request) {
  switch (request.action) {
    case LaunchAction::Show:
      show_main_window(app);
      return {};
    case LaunchAction::Capture:
      if (request.argument == "last") return do_capture_last_region(app);
      return do_capture(app, false, request.argument);
    case LaunchAction::Open:
      // A file that is no picture is refused here rather than shown as a broken editor.
      if (auto image = load_editor_image(app, request.argument); !image) return err(image.error());
      return open_editor_window(app, request.argument);
    case LaunchAction::Ocr:
    case LaunchAction::Version:
    case LaunchAction::Help:
      break;  // handled by the launch itself, without an instance
  }
  return {};
}

}  // namespace vorlek
