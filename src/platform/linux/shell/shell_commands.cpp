/*
 * Fills the command table with what a page may ask of its window and the desktop. Window commands
 * act on the caller's own label, so a page cannot name another window. Most handlers pass a Status
 * back through one helper, while the folder chooser blocks a background thread until the main loop
 * delivers a result. The handlers keep a reference to `shell`, which must outlive them.
 */
#include "platform/linux/shell/shell_commands.h"

#include <gio/gio.h>

#include <future>
#include <memory>
#include <optional>

#include "platform/linux/freedesktop/file_manager_reveal.h"
#include "platform/linux/shell/folder_picker.h"
#include "platform/linux/shell/gobject_ptr.h"
#include "platform/linux/shell/main_thread.h"

namespace vorlek::linux_platform {

using Json = nlohmann::ordered_json;

namespace {
// Success carries no value, so the page receives JSON null; a failure passes its error text on.
Answer done(const Status& st) {
  if (!st) return err(st.error());
  return Json(nullptr);
}

// Takes any scheme: the caller has to filter the link first.
Status launch_uri(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    GErrorPtr owned(error);
    return err(std::string("ochib bo'lmadi: ") + (owned ? owned->message : uri));
  }
  return {};
}
}  // namespace

void register_shell_commands(CommandTable& t, GtkShell& shell) {
  t.add("shell:window_show", {}, [&shell](const Caller& c) -> Answer { return done(shell.show(c.label)); });
  t.add("shell:window_hide", {}, [&shell](const Caller& c) -> Answer { return done(shell.hide(c.label)); });
  t.add("shell:window_close", {}, [&shell](const Caller& c) -> Answer { return done(shell.close(c.label)); });
  t.add("shell:window_focus", {}, [&shell](const Caller& c) -> Answer { return done(shell.focus(c.label)); });
  t.add<double, double>("shell:window_start_drag", {"x", "y"}, [&shell](const Caller& c, double x, double y) -> Answer {
    return done(shell.begin_move_drag(c.label, x, y));
  });
  t.add<std::string>("shell:open_url", {"url"}, [](const Caller&, std::string url) -> Answer {
    // Only web and mail links: a page must not be able to start arbitrary handlers.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0 && url.rfind("mailto:", 0) != 0)
      return err("bunday havola ochilmaydi: " + url);
    return done(launch_uri(url));
  });
  t.add<std::string>("shell:reveal_path", {"path"}, [](const Caller&, std::string path) -> Answer {
    return done(reveal_in_file_manager(path));
  });
  t.add("shell:restart", {}, [&shell](const Caller&) -> Answer {
    shell.restart();
    return Json(nullptr);
  });
  // The chooser stays open as long as the user likes: it waits beside the command queue, so the
  // other windows' commands keep flowing meanwhile.
  t.add<std::string>(
      "shell:pick_folder", {"start"},
      [&shell](const Caller& c, std::string start) -> Answer {
        // Shared because std::function needs a copyable callable and a promise is move-only; the
        // chooser's callback may also run after the posted task has returned.
        auto chosen = std::make_shared<std::promise<std::optional<std::string>>>();
        auto answer = chosen->get_future();
        const bool posted = post_to_main_loop([&shell, label = c.label, start, chosen] {
          WebKitWebView* view = shell.view_of(label);
          GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
          pick_folder(top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, start,
                      [chosen](std::optional<std::string> path) { chosen->set_value(std::move(path)); });
        });
        // `chosen` still holds the promise here, so waiting without a queued task would never end.
        if (!posted) return err("papka tanlash oynasini ochib bo'lmadi");
        // Blocks until the callback sets the value, which is why this must not run on the main
        // thread: the posted task could then never start.
        const auto path = answer.get();
        return path ? Json(*path) : Json(nullptr);
      },
      RunOn::Background);
}

}  // namespace vorlek::linux_platform
