#pragma once
// The window list where the compositor does not tell clients about other windows: empty, so
// window picking behaves like region selection.
#include "platform/screen.h"

namespace vorlek::wayland {

class EmptyWindowList final : public WindowListService {
 public:
  Result<std::vector<ListedWindow>> windows() override { return std::vector<ListedWindow>{}; }
};

}  // namespace vorlek::wayland
