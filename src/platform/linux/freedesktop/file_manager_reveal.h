#pragma once
// Shows a file in the file manager: the file selected in its folder where the desktop's file
// manager offers that (org.freedesktop.FileManager1), otherwise the folder opened.
#include <string>

#include "util/result.h"

namespace vorlek::linux_platform {

/// A folder is opened; a file is selected in its folder. The selection is asked for without
/// waiting (a file manager may first have to start); when it is refused, the folder is opened.
Status reveal_in_file_manager(const std::string& path);

}  // namespace vorlek::linux_platform
