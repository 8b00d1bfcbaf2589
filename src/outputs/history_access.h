#pragma once
// Page access to single history files: the picture of one, and deleting one. Only ".png" files
// lying directly in the history folder are reached, whatever path a page sends.
#include <string>

#include "core/app.h"
#include "outputs/editor_window.h"
#include "util/result.h"

namespace vorlek {

/// The file's picture as an EditorImage; errors as the editor's image loading ("o'qish: {}",
/// "rasm o'qish: {}"), with a path outside the folder refused as "o'qish: " + the refusal text.
Result<EditorImage> read_history_image(const App& app, const std::string& path);
/// Removes the file and announces "vorlek://history-changed".
Status delete_history_item(App& app, const std::string& path);

}  // namespace vorlek
