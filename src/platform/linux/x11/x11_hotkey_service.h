#pragma once
// Global hotkeys for X11: passive key grabs on the root window of an own xcb connection,
// whose events are read on the default GLib main context.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/accelerator.h"
#include "platform/hotkey_service.h"
#include "platform/linux/x11/key_symbols.h"
#include "platform/linux/x11/xcb_connection.h"
#include "platform/linux/x11/xcb_event_source.h"

namespace vorlek {

class X11HotkeyService final : public HotkeyService {
 public:
  /// The connection opens with the first registration. Use from the thread that runs the
  /// default GLib main context; handlers run there.
  explicit X11HotkeyService(std::string display = {});
  ~X11HotkeyService() override;

  /// Grabs every keycode of the key with the modifiers (and with CapsLock/NumLock on).
  /// Handlers get Pressed once per press (auto-repeat is swallowed) and Released on the
  /// release of the same key.
  Status register_hotkey(const std::string& accelerator, Handler handler) override;
  Status unregister_all() override;

 private:
  struct Registration {
    std::string text;
    Accelerator accelerator;
    std::vector<xcb_keycode_t> keycodes;
    Handler handler;
    std::optional<xcb_keycode_t> down;  // the keycode of the press being held
  };

  Status ensure_connected();
  void on_event(const xcb_generic_event_t& event);
  void on_press(const xcb_key_press_event_t& event);
  void on_release(const xcb_key_release_event_t& event);
  void on_mapping_changed(const xcb_mapping_notify_event_t& event);

  const std::string display_;
  std::optional<XcbConnection> conn_;
  std::optional<KeySymbolTable> keys_;
  std::unique_ptr<XcbEventSource> events_;
  uint16_t numlock_mask_ = 0;
  std::vector<Registration> registrations_;
};

}  // namespace vorlek
