#include "platform/linux/freedesktop/xdg_autostart.h"

#include <unistd.h>

#include <glib.h>

#include <fmt/format.h>

#include "core/product.h"
#include "platform/linux/freedesktop/xdg_paths.h"
#include "util/files.h"

namespace vorlek::linux_platform {

namespace fs = std::filesystem;

namespace {
// Quoting of an Exec argument for desktop entries: inside double quotes, backslash-escape
// the characters that keep a special meaning there.
std::string quote_exec_arg(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '\\') {
      out += "\\\\\\\\";  // four in the file: one after both unescaping layers
      continue;
    }
    if (c == '"' || c == '`' || c == '$') out += "\\\\";
    if (c == '%') {
      out += "%%";
      continue;
    }
    out += c;
  }
  out += '"';
  return out;
}
}  // namespace

XdgAutostart::XdgAutostart(fs::path config_dir)
    : config_dir_(config_dir.empty() ? fs::path(g_get_user_config_dir()) : std::move(config_dir)) {}

fs::path XdgAutostart::entry_path() const { return config_dir_ / "autostart" / (std::string(kAppId) + ".desktop"); }

Status XdgAutostart::enable() {
  // The installed binary that is running now (an update may have replaced its file).
  const fs::path exe = running_binary_path();
  if (exe.empty()) return err("dastur fayli topilmadi");
  if (auto st = create_dirs(entry_path().parent_path()); !st) return st;
  const std::string entry = fmt::format(
      "[Desktop Entry]\nType=Application\nName={}\nExec={}\nTerminal=false\nX-GNOME-Autostart-enabled=true\n",
      kProductName, quote_exec_arg(exe.string()));
  return write_file_atomic(entry_path(), entry);
}

Status XdgAutostart::disable() {
  std::error_code ec;
  fs::remove(entry_path(), ec);
  if (ec) return err(ec.message());
  return {};
}

}  // namespace vorlek::linux_platform
