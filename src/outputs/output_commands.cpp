// Clipboard, history, editor-window, pin, text recognition and upload commands.
#include "core/commands.h"
#include "outputs/clipboard_history.h"
#include "outputs/drawn_copy.h"
#include "outputs/editor_window.h"
#include "outputs/history_access.h"
#include "outputs/history_list.h"
#include "outputs/history_retention.h"
#include "outputs/ocr.h"
#include "outputs/pin_windows.h"
#include "outputs/upload.h"

namespace vorlek {

// Binds the command names to the output functions. The names in braces follow the order of the
// template types and of the lambda's parameters after Caller, so all three change together. The
// handlers hold `app` by reference, so it must outlive the table. A Status goes through
// null_or_error, while a Result is unpacked into its error or a JSON value.
void register_output_commands(CommandTable& t, App& app) {
  // Copies only: nothing is written to the history, and success carries no path.
  t.add<std::string>("copy_png", {"pngB64"}, [&app](const Caller&, std::string b64) -> Answer {
    return null_or_error(copy_png(app, b64));
  });
  t.add<std::string>("save_to_history", {"pngB64"}, [&app](const Caller&, std::string b64) -> Answer {
    auto path = save_to_history(app, b64);
    if (!path) return err(path.error());
    return Json(*path);
  });
  // The editor's Copy when the page sends only what it drew (see drawn_copy.h).
  t.add<std::string, uint32_t, uint32_t>(
      "copy_editor_drawing", {"pngB64", "x", "y"}, [&app](const Caller&, std::string b64, uint32_t x, uint32_t y) -> Answer {
        // The offsets arrive unsigned, so a layer sent through this command never starts left of
        // or above the picture, although DrawnLayer itself allows negative values.
        auto path = copy_editor_drawing(app, DrawnLayer{std::move(b64), x, y});
        if (!path) return err(path.error());
        return Json(*path);
      });
  // Two positions travel here: x and y place the region in the capture, layer_x and layer_y place
  // the drawing within that crop. A region at (100, 50) with a layer at (10, 5) puts the drawing's
  // corner at (110, 55) of the capture.
  t.add<std::string, uint32_t, uint32_t, uint32_t, uint32_t, std::string, uint32_t, uint32_t>(
      "copy_capture_drawing", {"label", "x", "y", "width", "height", "pngB64", "layer_x", "layer_y"},
      [&app](const Caller&, std::string label, uint32_t x, uint32_t y, uint32_t w, uint32_t h, std::string b64,
             uint32_t lx, uint32_t ly) -> Answer {
        auto path = copy_capture_drawing(app, label, x, y, w, h, DrawnLayer{std::move(b64), lx, ly});
        if (!path) return err(path.error());
        return Json(*path);
      });
  // Has no error answer: a folder that cannot be listed looks the same to the page as an empty
  // one.
  t.add("list_history", {}, [&app](const Caller&) -> Answer { return history_json(list_history(app)); });
  t.add<std::string>("read_image", {"path"}, [&app](const Caller&, std::string path) -> Answer {
    auto image = read_history_image(app, path);
    if (!image) return err(image.error());
    return editor_image_json(*image);
  });
  t.add<std::string>("delete_history_item", {"path"}, [&app](const Caller&, std::string path) -> Answer {
    return null_or_error(delete_history_item(app, path));
  });
  // Answers the count of removed files, which is also 0 when the setting names no known window or
  // the folder cannot be listed.
  t.add("run_retention", {}, [&app](const Caller&) -> Answer { return Json(run_retention(app)); });
  t.add<std::string>("open_editor_window", {"path"}, [&app](const Caller&, std::string path) -> Answer {
    return null_or_error(open_editor_window(app, path));
  });
  // Takes no path: the picture is the one last stored by open_editor_window, and asking before any
  // was stored is an error.
  t.add("get_editor_image", {}, [&app](const Caller&) -> Answer {
    auto image = get_editor_image(app);
    if (!image) return err(image.error());
    return editor_image_json(*image);
  });
  // Runs in the queue like every command; the queue is not the GTK thread, so windows keep painting.
  t.add<std::string>("ocr_region", {"pngB64"}, [&app](const Caller&, std::string b64) -> Answer {
    // Empty text is still a success and is answered as an empty string.
    auto text = ocr_region(app, b64);
    if (!text) return err(text.error());
    return Json(*text);
  });
  // The request may take up to its time limit: it runs beside the queue, not in it.
  t.add<std::string>(
      "upload_image", {"pngB64"},
      [&app](const Caller&, std::string b64) -> Answer {
        auto result = upload_image(app, b64);
        if (!result) return err(result.error());
        return upload_result_json(*result);
      },
      RunOn::Background);
  t.add<std::string, double, double>(
      "pin_image", {"pngB64", "width", "height"}, [&app](const Caller&, std::string b64, double width, double height) -> Answer {
        return null_or_error(pin_image(app, b64, width, height));
      });
  t.add<std::string>("get_pin_image", {"label"}, [&app](const Caller&, std::string label) -> Answer {
    auto picture = get_pin_image(app, label);
    if (!picture) return err(picture.error());
    return Json(*picture);
  });
  // Nothing from close_pin is examined, so the page gets null whatever the label was.
  t.add<std::string>("close_pin", {"label"}, [&app](const Caller&, std::string label) -> Answer {
    close_pin(app, label);
    return Json(nullptr);
  });
}

}  // namespace vorlek
