#pragma once
// The five shared state objects. Each guards its content with its own mutex, held only while
// the content is copied in or out, never across a call into the shell, files or a service.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"

namespace vorlek {

template <typename T>
class Guarded {
 public:
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  /// Takes the content out and leaves the initial value behind.
  T take() {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, T{});
  }
  /// Applies a small in-place change (an insert or erase) under the lock.
  template <typename F>
  void update(F&& change) {
    std::lock_guard lock(mutex_);
    change(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

struct CaptureStore : Guarded<std::map<std::string, MonitorCapture>> {};
struct HiddenForCapture : Guarded<std::vector<std::string>> {};
struct EditorStore : Guarded<std::optional<std::string>> {};
struct PinStore : Guarded<std::map<std::string, std::string>> {};
struct HotkeyStatusStore : Guarded<HotkeyStatus> {};

}  // namespace vorlek
