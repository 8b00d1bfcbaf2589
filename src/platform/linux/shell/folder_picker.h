#pragma once
// The system's folder chooser, for pages that let the user pick a folder.
#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>

namespace vorlek::linux_platform {

/// Opens a chooser for one folder over `parent` (may be null), starting in `start` (or its nearest
/// existing parent). `done` gets the chosen folder, or nothing when the chooser was closed
/// without a choice. UI thread only; returns at once.
void pick_folder(GtkWindow* parent, const std::string& start, std::function<void(std::optional<std::string>)> done);

}  // namespace vorlek::linux_platform
