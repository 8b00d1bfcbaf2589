#pragma once
#include "platform/services.h"

namespace vorlek::linux_platform {
/// The XDG folders; config and cache are named after the application identifier.
AppPaths xdg_app_paths();
/// The running binary's path; after an update replaced the file, the path it was started from.
std::filesystem::path running_binary_path();
/// The resource directory of the running binary's installation: <prefix>/share/vorlek.
std::optional<std::filesystem::path> installed_resource_dir();
/// Where all web views keep their storage (localStorage shared by every window).
std::string web_data_dir();
std::string web_cache_dir();
}  // namespace vorlek::linux_platform
