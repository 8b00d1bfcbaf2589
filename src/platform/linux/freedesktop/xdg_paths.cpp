/*
 * Works out where the program's files live, from the XDG folders GLib reports and from the
 * location of the running binary. The resource folder is derived from the binary's path, so it
 * follows the installation tree wherever that is placed.
 */
#include "platform/linux/freedesktop/xdg_paths.h"

#include <string_view>

#include <glib.h>

#include "core/product.h"

namespace vorlek::linux_platform {

namespace fs = std::filesystem;

fs::path running_binary_path() {
  std::error_code ec;
  // On failure read_symlink gives an empty path, which callers must test for.
  std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
  // A replaced file is named "<path> (deleted)" by the kernel.
  constexpr std::string_view kDeleted = " (deleted)";
  // "/opt/v/bin/vorlek (deleted)" becomes "/opt/v/bin/vorlek".
  if (exe.size() > kDeleted.size() && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    exe.resize(exe.size() - kDeleted.size());
  return exe;
}

std::optional<fs::path> installed_resource_dir() {
  const fs::path exe = running_binary_path();
  // "/opt/v/bin/vorlek" yields "/opt/v/share/vorlek". The ".." is resolved on the text alone, so
  // the folder may not exist.
  if (exe.empty()) return std::nullopt;
  // bin/vorlek beside share/vorlek (whose resources/ holds the model files), wherever the tree
  // was installed.
  return (exe.parent_path() / ".." / "share" / "vorlek").lexically_normal();
}

AppPaths xdg_app_paths() {
  AppPaths p;
  if (const char* c = g_get_user_config_dir()) p.config_dir = fs::path(c) / kAppId;
  if (const char* c = g_get_user_cache_dir()) p.cache_dir = fs::path(c) / kAppId;
  // GLib returns null when no pictures folder is configured; the field then keeps its default.
  if (const char* c = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)) p.pictures_dir = fs::path(c);
  if (const char* c = g_get_home_dir()) p.home_dir = fs::path(c);
  p.resource_dir = installed_resource_dir();
  return p;
}

std::string web_data_dir() { return (fs::path(g_get_user_data_dir()) / kAppId / "webdata").string(); }
std::string web_cache_dir() { return (fs::path(g_get_user_cache_dir()) / kAppId / "webcache").string(); }

}  // namespace vorlek::linux_platform
