#include "platform/linux/x11/x11_hotkey_service.h"

#include "platform/linux/shell/main_thread.h"

#include <algorithm>
#include <cstdio>

#include "platform/linux/x11/key_grab.h"

namespace vorlek {

namespace {

// Key events are read on the main loop; grabs changed from another thread would race them.
constexpr const char* kMainLoopOnly = "hotkey service: only the main-loop thread may change hotkeys";

// Modifier bits of a key event's state that take part in matching (no pointer buttons).
constexpr uint16_t kModifierBits = 0xff;
// How long a release waits for the press that would make it auto-repeat. Paid once when a
// hotkey is let go; the two halves of a repeat come within a millisecond of each other.
constexpr int kRepeatPressWaitMs = 10;

}  // namespace

X11HotkeyService::X11HotkeyService(std::string display) : display_(std::move(display)) {}

X11HotkeyService::~X11HotkeyService() {
  (void)unregister_all();
  events_.reset();  // before the connection it reads
  keys_.reset();
}

Status X11HotkeyService::ensure_connected() {
  if (conn_ && !conn_->broken()) return {};
  registrations_.clear();  // grabs die with their connection
  events_.reset();
  keys_.reset();
  conn_.reset();
  auto conn = XcbConnection::open(display_);
  if (!conn.ok()) return err(conn.error());
  conn_.emplace(std::move(*conn));
  keys_.emplace(conn_->get());
  numlock_mask_ = numlock_mask(conn_->get(), *keys_);
  events_ = std::make_unique<XcbEventSource>(conn_->get(), nullptr,
                                             [this](const xcb_generic_event_t& e) { on_event(e); });
  return {};
}

Status X11HotkeyService::register_hotkey(const std::string& accelerator, Handler handler) {
  if (!linux_platform::on_main_thread()) return err(kMainLoopOnly);
  auto parsed = parse_accelerator(accelerator);
  if (!parsed.ok()) return err(parsed.error());
  if (auto s = ensure_connected(); !s.ok()) return s;
  for (const Registration& r : registrations_) {
    if (r.accelerator == *parsed) return err("HotKey already registered: " + accelerator);
  }
  auto keycodes = keys_->keycodes(parsed->keysym);
  if (keycodes.empty()) return err("no key on this keyboard gives " + accelerator);
  if (auto s = grab_combination(conn_->get(), conn_->root(), parsed->modifiers, keycodes, numlock_mask_, accelerator);
      !s.ok()) {
    return s;
  }
  registrations_.push_back(Registration{accelerator, *parsed, std::move(keycodes), std::move(handler), std::nullopt});
  return {};
}

Status X11HotkeyService::unregister_all() {
  if (!linux_platform::on_main_thread()) return err(kMainLoopOnly);
  if (conn_ && !registrations_.empty()) {
    for (const Registration& r : registrations_) {
      ungrab_combination(conn_->get(), conn_->root(), r.accelerator.modifiers, r.keycodes, numlock_mask_);
    }
    // A round trip, so that the keys are free for other clients when this returns.
    XcbReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(conn_->get(), xcb_get_input_focus(conn_->get()), nullptr));
  }
  registrations_.clear();
  return {};
}

void X11HotkeyService::on_event(const xcb_generic_event_t& event) {
  switch (event.response_type & 0x7f) {
    case XCB_KEY_PRESS:
      on_press(reinterpret_cast<const xcb_key_press_event_t&>(event));
      break;
    case XCB_KEY_RELEASE:
      on_release(reinterpret_cast<const xcb_key_release_event_t&>(event));
      break;
    case XCB_MAPPING_NOTIFY:
      on_mapping_changed(reinterpret_cast<const xcb_mapping_notify_event_t&>(event));
      break;
    default:
      break;
  }
}

void X11HotkeyService::on_press(const xcb_key_press_event_t& event) {
  const uint16_t mods = event.state & kModifierBits & ~lock_modifiers(numlock_mask_);
  for (Registration& r : registrations_) {
    if (r.accelerator.modifiers != mods) continue;
    if (std::find(r.keycodes.begin(), r.keycodes.end(), event.detail) == r.keycodes.end()) continue;
    if (r.down == event.detail) return;  // auto-repeat while held
    r.down = event.detail;
    Handler handler = r.handler;  // the handler may change the registrations
    handler(KeyState::Pressed);
    return;
  }
}

void X11HotkeyService::on_release(const xcb_key_release_event_t& event) {
  // The grab keeps the keyboard until this key goes up, so the release is matched by keycode
  // alone: the modifiers may have been let go first.
  for (Registration& r : registrations_) {
    if (r.down != event.detail) continue;
    // Auto-repeat arrives as a release and a press with the same time stamp: still held.
    // The press can come in a later write of the server, hence the short wait. (If the
    // modifiers are up by then, the repeated press no longer matches the grab and goes to
    // the focused window: that release is the last one this service sees.)
    const xcb_generic_event_t* next = events_->peek_next(kRepeatPressWaitMs);
    if (next && (next->response_type & 0x7f) == XCB_KEY_PRESS) {
      const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(*next);
      if (press.detail == event.detail && press.time == event.time) {
        events_->drop_next();
        return;
      }
    }
    r.down.reset();
    Handler handler = r.handler;
    handler(KeyState::Released);
    return;
  }
}

void X11HotkeyService::on_mapping_changed(const xcb_mapping_notify_event_t& event) {
  if (event.request == XCB_MAPPING_POINTER) return;
  const uint16_t old_numlock = numlock_mask_;
  if (event.request == XCB_MAPPING_KEYBOARD) keys_->refresh(const_cast<xcb_mapping_notify_event_t*>(&event));
  // NumLock's keycode may have moved as well as its modifier.
  numlock_mask_ = numlock_mask(conn_->get(), *keys_);
  for (Registration& r : registrations_) {
    auto keycodes = keys_->keycodes(r.accelerator.keysym);
    if (keycodes == r.keycodes && numlock_mask_ == old_numlock) continue;
    ungrab_combination(conn_->get(), conn_->root(), r.accelerator.modifiers, r.keycodes, old_numlock);
    r.keycodes = std::move(keycodes);
    r.down.reset();
    if (r.keycodes.empty()) continue;
    if (auto s = grab_combination(conn_->get(), conn_->root(), r.accelerator.modifiers, r.keycodes, numlock_mask_,
                                  r.text);
        !s.ok()) {
      std::fprintf(stderr, "hotkey (qayta ro'yxatga olish) xato: %s\n", s.error().c_str());
    }
  }
}

}  // namespace vorlek
