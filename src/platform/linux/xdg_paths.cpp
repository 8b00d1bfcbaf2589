/*
 * Collects per-user folders from GLib and finds the resource folder from the running executable's
 * path, adding kAppId where a folder belongs to this application alone. A lookup that gives null
 * leaves its field unset.
 */
#include "platform/linux/xdg_paths.h"

#include <glib.h>

#include "core/product.h"

namespace vorlek::linux_platform {

namespace fs = std::filesystem;

AppPaths xdg_app_paths() {
  AppPaths p;
  if (const char* c = g_get_user_config_dir()) p.config_dir = fs::path(c) / kAppId;
  if (const char* c = g_get_user_cache_dir()) p.cache_dir = fs::path(c) / kAppId;
  if (const char* c = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)) p.pictures_dir = fs::path(c);
  if (const char* c = g_get_home_dir()) p.home_dir = fs::path(c);
  // An installed program keeps its resources in <prefix>/share/<app id> beside <prefix>/bin.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // /usr/bin/x leads to /usr/share/<app id>. The folder's existence is not checked, and an
  // unreadable link leaves the field absent.
  if (!ec && exe.has_parent_path()) p.resource_dir = exe.parent_path().parent_path() / "share" / kAppId;
  return p;
}

std::string web_data_dir() { return (fs::path(g_get_user_data_dir()) / kAppId / "webdata").string(); }
std::string web_cache_dir() { return (fs::path(g_get_user_cache_dir()) / kAppId / "webcache").string(); }

}  // namespace vorlek::linux_platform
