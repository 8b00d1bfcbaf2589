#pragma once
// Hands every (un)registration to the main loop and waits for it: the X11 hotkey service reads
// its key events there, so its grabs and registrations may change on that thread only, while
// commands that change hotkeys run on the command thread.
#include <utility>

#include "platform/hotkey_service.h"
#include "platform/linux/shell/main_thread.h"

namespace vorlek::linux_platform {

class MainLoopHotkeys final : public HotkeyService {
 public:
  explicit MainLoopHotkeys(HotkeyService& service) : service_(service) {}

  Status register_hotkey(const std::string& accelerator, Handler handler) override {
    return run_on_main([&] { return service_.register_hotkey(accelerator, std::move(handler)); });
  }
  Status unregister_all() override {
    return run_on_main([&] { return service_.unregister_all(); });
  }
  std::vector<Status> register_hotkeys(std::vector<Binding> bindings) override {
    return run_on_main([&] { return service_.register_hotkeys(std::move(bindings)); });
  }

 private:
  HotkeyService& service_;
};

}  // namespace vorlek::linux_platform
