#pragma once
// Global hotkey service: registers key combinations given as accelerator texts
// ("Cmd+Shift+2", "Ctrl+Alt+PrintScreen") and reports their key events.
#include <functional>
#include <string>
#include <vector>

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

  /// One hotkey of a set registered together, with what it is for: desktops that keep a list
  /// of each program's shortcuts show the description and remember the user's choice by id.
  struct Binding {
    std::string id;           // stable across runs, e.g. "new-region"
    std::string description;  // for the user
    std::string accelerator;
    Handler handler;
  };
  /// Registers several combinations at once, one result per binding in the same order. A
  /// service that registers hotkeys one by one needs nothing more; one that must ask the user
  /// (or the desktop) about the whole set asks once.
  virtual std::vector<Status> register_hotkeys(std::vector<Binding> bindings) {
    std::vector<Status> results;
    results.reserve(bindings.size());
    for (auto& b : bindings) results.push_back(register_hotkey(b.accelerator, std::move(b.handler)));
    return results;
  }
};

}  // namespace vorlek
