#pragma once
// sway's layout tree (the i3-ipc GET_TREE answer) read as the window list: the windows shown on
// some output, front-most first, with their outer rectangles in global logical coordinates.
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "util/result.h"

namespace vorlek::wayland {

/// Fails only when the text is not a JSON object; unknown or missing fields are skipped.
Result<std::vector<ListedWindow>> windows_in_sway_tree(std::string_view tree_json);

}  // namespace vorlek::wayland
