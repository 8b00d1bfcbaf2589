#pragma once
// Global hotkeys in a Wayland session. A Wayland client cannot grab keys for the whole desktop;
// where the desktop offers the GlobalShortcuts portal (KDE Plasma, GNOME) the hotkeys are bound
// through it in one session, and its Activated/Deactivated signals drive the handlers. Elsewhere
// every registration fails with a reason that tells the user how to bind the program's own
// capture commands instead.
//
// Every call, and every handler, runs on the main loop: requests are waited for on a private
// context, the shortcut signals arrive on the thread-default context of the registering call.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/hotkey_service.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace vorlek::wayland {

/// Shown (after the hotkey text) wherever a hotkey slot reports its failure.
inline constexpr const char* kBindCommandsReason =
    "Wayland sessiyasida dastur global hotkeyni o'zi ro'yxatga ololmaydi. Tizimning klaviatura "
    "sozlamalarida \"vorlek --capture region\" (yangi region) va \"vorlek --capture last\" (oxirgi "
    "region) buyruqlarini klavishalarga bog'lang.";

class PortalHotkeyService final : public HotkeyService {
 public:
  struct Options {
    std::string bus_name = "org.freedesktop.portal.Desktop";
    /// How long one portal request may take (binding may wait for the user in a dialog).
    std::chrono::milliseconds limit{30000};
  };
  /// Speaks to the portal on the session bus, connected on first use.
  PortalHotkeyService();
  /// Speaks to the portal on `bus` (a reference is kept).
  PortalHotkeyService(GDBusConnection* bus, Options options);
  ~PortalHotkeyService() override;
  PortalHotkeyService(const PortalHotkeyService&) = delete;
  PortalHotkeyService& operator=(const PortalHotkeyService&) = delete;

  Status register_hotkey(const std::string& accelerator, Handler handler) override;
  std::vector<Status> register_hotkeys(std::vector<Binding> bindings) override;
  /// Closes the portal session: the desktop stops sending the shortcuts.
  Status unregister_all() override;

 private:
  Status ensure_bus();
  Result<std::string> create_session();
  void close_session();
  void watch_session_signals();
  static void on_shortcut_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                 GVariant* parameters, void* self);

  GDBusConnection* bus_ = nullptr;  // owned reference
  Options options_;
  std::string session_;  // object path of the open session, empty when none
  unsigned activated_watch_ = 0;
  unsigned deactivated_watch_ = 0;
  std::map<std::string, Handler> handlers_;  // by shortcut id, bound shortcuts only
};

}  // namespace vorlek::wayland
