/*
 * Drives the hotkey service on a real X server: xdotool sends the keys, the test thread runs the
 * GLib main context so that events reach the handler, and the handler appends the key states to a
 * list. A second X connection acts as a rival client and shows which keys are grabbed, since the
 * server refuses a grab that another client holds. Lock keys and the keymap belong to the server
 * and outlive a test, so tests that change them put them back before their assertions.
 */
#include "platform/linux/x11/x11_hotkey_service.h"

#include <X11/keysym.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "platform/linux/x11/key_symbols.h"
#include "platform/linux/shell/main_loop_hotkeys.h"
#include "x11_test_support.h"

namespace vorlek {
namespace {

using namespace std::chrono_literals;
using testing::run;

constexpr uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

// Runs the default GLib main context, as the program's main loop would, until `done` holds
// or the time is up.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is checked before the clock, so one that already holds returns true without
  // running the loop, even with no time left.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    GSource* wake = g_timeout_source_new(10);  // keeps each wait short
    g_source_set_callback(wake, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(wake, nullptr);
    // May block, but for about 10 ms at most, because the timer above wakes it; without that timer
    // a quiet loop would sleep past the deadline.
    g_main_context_iteration(nullptr, TRUE);
    // Another event may have ended the wait first. The timer would then still be attached, and
    // such leftovers would pile up with each round.
    g_source_destroy(wake);
    g_source_unref(wake);
  }
  return true;
}

// Lets already-sent events be handled, for checks that nothing (more) arrives.
void pump_briefly() { pump_until([] { return false; }, 200ms); }

// Another X client, competing for the same keys.
class OtherClient {
 public:
  // The checked request waits for the server's verdict. A true result leaves the key grabbed by
  // this client until it is ungrabbed, so a caller that only wants to probe has to let go again.
  bool grab(xcb_keycode_t key, uint16_t mods) {
    XcbError e(xcb_request_check(conn_.get(), xcb_grab_key_checked(conn_.get(), 0, conn_.root(), mods, key,
                                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    return !e;
  }
  void ungrab(xcb_keycode_t key, uint16_t mods) {
    xcb_ungrab_key(conn_.get(), key, conn_.root(), mods);
    // The ungrab gets no reply, so the sync makes sure the server has handled it before the
    // service, on its own connection, tries the same key.
    testing::sync(conn_.get());
  }
  std::vector<xcb_keycode_t> keycodes(xcb_keysym_t sym) { return KeySymbolTable(conn_.get()).keycodes(sym); }
  // Which modifier bit NumLock has depends on the keymap, so it is looked up instead of assumed.
  uint16_t numlock() {
    KeySymbolTable table(conn_.get());
    return numlock_mask(conn_.get(), table);
  }

 private:
  // A connection of its own is what makes the grabs compete: the server refuses a key held by a
  // different client.
  XcbConnection conn_ = testing::test_connection();
};

// The recorded states are declared before the service, so they outlive it and its handlers, which
// append to them.
class X11Hotkeys : public ::testing::Test {
 protected:
  X11HotkeyService::Handler record() {
    return [this](KeyState s) { states_.push_back(s); };
  }
  std::vector<KeyState> states_;
  X11HotkeyService service_;
  OtherClient other_;
};

TEST_F(X11Hotkeys, PressAndReleaseReachTheHandlerOnTheMainLoop) {
  ASSERT_TRUE(service_.register_hotkey("Ctrl+Alt+K", record()).ok());
  ASSERT_TRUE(run("xdotool key ctrl+alt+k"));
  ASSERT_TRUE(pump_until([&] { return states_.size() >= 2; }));
  // The wait above stops at the second state. Running the loop a little longer gives a surplus
  // event the chance to arrive and spoil the comparison.
  pump_briefly();
  EXPECT_EQ(states_, (std::vector<KeyState>{KeyState::Pressed, KeyState::Released}));

  // Other modifiers are another combination.
  states_.clear();
  // One combination lacks Alt and the other adds Shift, so both a missing and an extra modifier
  // are covered.
  ASSERT_TRUE(run("xdotool key ctrl+k shift+ctrl+alt+k"));
  pump_briefly();
  EXPECT_TRUE(states_.empty());
}

TEST_F(X11Hotkeys, EventsReadWhileWaitingForAReplyAreDelivered) {
  ASSERT_TRUE(service_.register_hotkey("Ctrl+Alt+K", record()).ok());
  ASSERT_TRUE(run("xdotool key ctrl+alt+k"));
  // This registration waits for the server's answers, so xcb reads the key events off the
  // socket and queues them before the main loop looks.
  ASSERT_TRUE(service_.register_hotkey("Ctrl+Alt+L", record()).ok());
  ASSERT_TRUE(pump_until([&] { return states_.size() >= 2; }));
  EXPECT_EQ(states_, (std::vector<KeyState>{KeyState::Pressed, KeyState::Released}));
}

TEST_F(X11Hotkeys, HeldKeyGivesOnePressAndOneRelease) {
  ASSERT_TRUE(service_.register_hotkey("Cmd+Shift+2", record()).ok());
  // Held past the auto-repeat delay: the server then sends release/press pairs.
  ASSERT_TRUE(run("xdotool keydown super+shift+2 sleep 1"));
  ASSERT_TRUE(pump_until([&] { return !states_.empty(); }));
  pump_briefly();
  // The key is still down here, so a repeat passed on as a new press, or a false release, would
  // already be in the list.
  EXPECT_EQ(states_, (std::vector<KeyState>{KeyState::Pressed}));
  ASSERT_TRUE(run("xdotool keyup 2 keyup shift keyup super"));
  ASSERT_TRUE(pump_until([&] { return states_.size() >= 2; }));
  pump_briefly();
  EXPECT_EQ(states_, (std::vector<KeyState>{KeyState::Pressed, KeyState::Released}));
}

TEST_F(X11Hotkeys, ReleaseIsMatchedByTheKeyWhenModifiersGoUpFirst) {
  ASSERT_TRUE(service_.register_hotkey("Cmd+Shift+2", record()).ok());
  // By the time 2 goes up neither modifier is held, so comparing the release with the full
  // combination would miss it.
  ASSERT_TRUE(run("xdotool keydown super+shift+2 keyup super keyup shift keyup 2"));
  ASSERT_TRUE(pump_until([&] { return states_.size() >= 2; }));
  EXPECT_EQ(states_, (std::vector<KeyState>{KeyState::Pressed, KeyState::Released}));
}

TEST_F(X11Hotkeys, WorksWithCapsLockAndNumLockOn) {
  ASSERT_TRUE(service_.register_hotkey("Ctrl+Alt+K", record()).ok());
  ASSERT_TRUE(run("xdotool key Caps_Lock Num_Lock"));
  ASSERT_TRUE(run("xdotool key ctrl+alt+k"));
  const bool fired = pump_until([&] { return states_.size() >= 2; });
  // Pressing both keys again switches the locks back. This comes before the assertion, since a
  // failed ASSERT would return with the locks still on.
  run("xdotool key Caps_Lock Num_Lock");
  ASSERT_TRUE(fired);
  EXPECT_EQ(states_, (std::vector<KeyState>{KeyState::Pressed, KeyState::Released}));
}

TEST_F(X11Hotkeys, GrabsEveryKeycodeInEveryLockState) {
  ASSERT_TRUE(service_.register_hotkey("Ctrl+Alt+PrintScreen", record()).ok());
  const auto keys = other_.keycodes(XK_Print);
  ASSERT_EQ(keys.size(), 2u) << "Xvfb maps Print twice";
  const uint16_t numlock = other_.numlock();
  // With a zero mask the four lock states below would shrink to two, and the loop would prove less
  // than it seems to.
  ASSERT_NE(numlock, 0);
  for (xcb_keycode_t key : keys) {
    // A grab matches its modifiers exactly, so locks count as part of the combination. Two
    // keycodes times four states (none, Caps Lock, NumLock, both) make eight grabs that have to be
    // refused.
    for (uint16_t locks : {uint16_t{0}, uint16_t{XCB_MOD_MASK_LOCK}, numlock, uint16_t(XCB_MOD_MASK_LOCK | numlock)}) {
      EXPECT_FALSE(other_.grab(key, kCtrlAlt | locks)) << int(key) << " with locks " << locks;
    }
  }
}

TEST_F(X11Hotkeys, CombinationHeldByAnotherClientIsAlreadyRegistered) {
  const xcb_keycode_t j = other_.keycodes(XK_j).front();
  ASSERT_TRUE(other_.grab(j, kCtrlAlt));
  const Status taken = service_.register_hotkey("Ctrl+Alt+J", record());
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error(), "HotKey already registered: Ctrl+Alt+J");

  // Nothing of the failed attempt stays grabbed: once free, it registers.
  other_.ungrab(j, kCtrlAlt);
  EXPECT_TRUE(service_.register_hotkey("Ctrl+Alt+J", record()).ok());
  // Different spelling and letter case still name the same combination, so this has to fail
  // although the text differs.
  EXPECT_FALSE(service_.register_hotkey("Control+Option+j", record()).ok()) << "the same combination twice";
}

TEST_F(X11Hotkeys, UnregisterAllFreesTheCombinations) {
  ASSERT_TRUE(service_.register_hotkey("Ctrl+Alt+K", record()).ok());
  ASSERT_TRUE(service_.register_hotkey("Cmd+Shift+1", record()).ok());
  const xcb_keycode_t k = other_.keycodes(XK_k).front();
  const xcb_keycode_t one = other_.keycodes(XK_1).front();
  const uint16_t super_shift = XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT;
  // Refused now and granted after the unregistering: the pair shows that the service held these
  // keys and then let them go.
  EXPECT_FALSE(other_.grab(k, kCtrlAlt));
  EXPECT_FALSE(other_.grab(one, super_shift));

  ASSERT_TRUE(service_.unregister_all().ok());
  EXPECT_TRUE(other_.grab(k, kCtrlAlt));
  EXPECT_TRUE(other_.grab(one, super_shift));
  // The rival has to let go before the keys are sent. Its own grabs would otherwise take them, and
  // an empty list would say nothing about the service.
  other_.ungrab(k, kCtrlAlt);
  other_.ungrab(one, super_shift);

  ASSERT_TRUE(run("xdotool key ctrl+alt+k super+shift+1"));
  pump_briefly();
  EXPECT_TRUE(states_.empty());
}

TEST_F(X11Hotkeys, ChangesFromAnotherThreadRunOnTheMainLoop) {
  // Commands change hotkeys from the command thread: directly that would race the key events.
  auto direct = std::async(std::launch::async, [&] { return service_.register_hotkey("Ctrl+Alt+K", record()); });
  // The direct call from the wrong thread returns an error and does not register, which leaves the
  // same combination free for the call below.
  EXPECT_NE(direct.get().error().find("main-loop thread"), std::string::npos);

  linux_platform::MainLoopHotkeys marshalled(service_);
  auto registered = std::async(std::launch::async, [&] { return marshalled.register_hotkey("Ctrl+Alt+K", record()); });
  // The worker waits for the main loop, which is this thread. Calling get() straight away would
  // leave the two waiting for each other, so the loop runs until the future is ready.
  ASSERT_TRUE(pump_until([&] { return registered.wait_for(0s) == std::future_status::ready; }));
  ASSERT_TRUE(registered.get().ok());
  ASSERT_TRUE(run("xdotool key ctrl+alt+k"));
  ASSERT_TRUE(pump_until([&] { return states_.size() >= 2; }));

  auto cleared = std::async(std::launch::async, [&] { return marshalled.unregister_all(); });
  ASSERT_TRUE(pump_until([&] { return cleared.wait_for(0s) == std::future_status::ready; }));
  EXPECT_TRUE(cleared.get().ok());
}

TEST_F(X11Hotkeys, UnparsableTextFailsNamingIt) {
  const Status s = service_.register_hotkey("Ctrl+Alt+Nope", record());
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("Ctrl+Alt+Nope"), std::string::npos) << s.error();
}

TEST_F(X11Hotkeys, KeymapChangeMovesTheGrab) {
  ASSERT_TRUE(service_.register_hotkey("Ctrl+Alt+K", record()).ok());
  // Give 'k' a second keycode; the service learns of it through MappingNotify.
  const xcb_keycode_t spare = 200;
  ASSERT_TRUE(run("xmodmap -e 'keycode 200 = k K'"));
  // Probes from the rival connection: a granted grab means the service has not taken the new
  // keycode yet. The probe is released at once, or it would itself stop the service from grabbing
  // the key.
  const bool regrabbed = pump_until([&] {
    if (other_.grab(spare, kCtrlAlt)) {
      other_.ungrab(spare, kCtrlAlt);
      return false;
    }
    return true;
  });
  // Empties the keycode again before the assertion, so that a failure doesn't leave a second k for
  // later tests.
  run("xmodmap -e 'keycode 200 ='");
  EXPECT_TRUE(regrabbed);
}

}  // namespace
}  // namespace vorlek
