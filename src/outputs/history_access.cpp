/*
 * Reads or deletes one history file by path, each time checking the path first against the save
 * folder named in the current settings.
 */
#include "outputs/history_access.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

#include "core/settings.h"
#include "outputs/history_files.h"
#include "util/files.h"

namespace vorlek {

namespace fs = std::filesystem;

namespace {
fs::path history_folder(const App& app) { return fs::path(load_settings(app, TokenLookup::Skip).save_dir); }
}  // namespace

Result<EditorImage> read_history_image(const App& app, const std::string& path) {
  if (auto ok = check_history_path(history_folder(app), path, LinkCheck::Target); !ok)
    return err(fmt::format("o'qish: {}", ok.error()));
  return load_editor_image(app, path);
}

Status delete_history_item(App& app, const std::string& path) {
  // Entry leaves a symbolic link unresolved, because unlink removes the link itself and not the
  // file it points to.
  if (auto ok = check_history_path(history_folder(app), path, LinkCheck::Entry); !ok) return ok;
  if (::unlink(path.c_str()) != 0) return err(fmt::format("o'chirish: {}", os_error(errno)));
  app.emit("vorlek://history-changed");
  return {};
}

}  // namespace vorlek
