#pragma once
// The window list on sway, read from its IPC socket (SWAYSOCK) with GET_TREE on every call.
#include <string>

#include "platform/screen.h"

namespace vorlek::wayland {

class SwayWindowList final : public WindowListService {
 public:
  explicit SwayWindowList(std::string socket_path) : socket_path_(std::move(socket_path)) {}
  Result<std::vector<ListedWindow>> windows() override;

 private:
  std::string socket_path_;
};

/// The layout tree as JSON text, asked of the sway instance listening on `socket_path`.
Result<std::string> sway_get_tree(const std::string& socket_path);

}  // namespace vorlek::wayland
