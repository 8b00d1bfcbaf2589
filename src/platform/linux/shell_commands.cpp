/*
 * Registers the shell commands pages can call. The window commands act on the window whose label
 * the caller carries, while the link and folder commands pass a URI to the desktop's default
 * handler through GIO. The window handlers hold the shell by reference, so it must outlive every
 * call made through the table.
 */
#include "platform/linux/shell_commands.h"

#include <gio/gio.h>

#include "platform/linux/gobject_ptr.h"

namespace vorlek::linux_platform {

using Json = nlohmann::ordered_json;

namespace {
// A failure passes its error on; success has no value to give, so it becomes JSON null.
Answer done(const Status& st) {
  if (!st) return err(st.error());
  return Json(nullptr);
}

Status launch_uri(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    // GIO leaves freeing the error to its caller; this owner does it on return.
    GErrorPtr owned(error);
    return err(owned ? owned->message : "cannot open");
  }
  return {};
}
}  // namespace

void register_shell_commands(CommandTable& t, WindowShell& shell) {
  t.add("shell:window_show", {}, [&shell](const Caller& c) -> Answer { return done(shell.show(c.label)); });
  t.add("shell:window_hide", {}, [&shell](const Caller& c) -> Answer { return done(shell.hide(c.label)); });
  t.add("shell:window_close", {}, [&shell](const Caller& c) -> Answer { return done(shell.close(c.label)); });
  t.add("shell:window_focus", {}, [&shell](const Caller& c) -> Answer { return done(shell.focus(c.label)); });
  t.add<std::string>("shell:open_url", {"url"}, [](const Caller&, std::string url) -> Answer {
    // Only web and mail links: a page must not be able to start arbitrary handlers.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0 && url.rfind("mailto:", 0) != 0)
      return err("unsupported link: " + url);
    return done(launch_uri(url));
  });
  t.add<std::string>("shell:reveal_path", {"path"}, [](const Caller&, std::string path) -> Answer {
    // Opens the folder itself, or the folder holding a file, in the file manager.
    auto file = GRef<GFile>::adopt(g_file_new_for_path(path.c_str()));
    GFileType type = g_file_query_file_type(file.get(), G_FILE_QUERY_INFO_NONE, nullptr);
    // For /home/a/x.png this gives /home/a. A path that does not exist is not a directory either,
    // so its parent is opened. A root has no parent: the null is caught below.
    auto folder = type == G_FILE_TYPE_DIRECTORY ? file : GRef<GFile>::adopt(g_file_get_parent(file.get()));
    if (!folder) return err("no folder for " + path);
    GCharPtr uri(g_file_get_uri(folder.get()));
    return done(launch_uri(uri.get()));
  });
  t.add("shell:restart", {}, [&shell](const Caller&) -> Answer {
    shell.restart();
    return Json(nullptr);
  });
}

}  // namespace vorlek::linux_platform
