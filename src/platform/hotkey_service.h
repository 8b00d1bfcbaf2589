#pragma once
// Global hotkey service: registers key combinations given as accelerator texts
// ("Cmd+Shift+2", "Ctrl+Alt+PrintScreen") and reports their key events.
#include <functional>
#include <string>

#include "util/result.h"

namespace vorlek {

enum class KeyState { Pressed, Released };

/// The state's name as it appears in log lines ("Pressed" / "Released").
inline const char* key_state_name(KeyState s) { return s == KeyState::Pressed ? "Pressed" : "Released"; }

class HotkeyService {
 public:
  using Handler = std::function<void(KeyState)>;
  virtual ~HotkeyService() = default;
  /// Registers one combination. Fails with a text containing "already registered" when another
  /// client holds it, or with a message naming the text when it cannot be parsed.
  virtual Status register_hotkey(const std::string& accelerator, Handler handler) = 0;
  virtual Status unregister_all() = 0;
};

}  // namespace vorlek
