// The GlobalShortcuts portal hotkeys against a stand-in portal (shortcuts_portal.py) on a private
// session bus: no desktop here implements the interface.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/linux/wayland/portal_hotkey_service.h"
#include "platform/linux/wayland/xdg_shortcut_text.h"

namespace vorlek::wayland {
namespace {

// A child process whose first output line is read; ended (by its own handle) on destruction.
class Child {
 public:
  // Blocks until the child prints a line or closes its output, so that line serves as a ready
  // signal and can carry a value back. A given bus address is set only in the child's environment.
  // If the spawn fails, process_ stays null and first_line_ holds the error text.
  Child(std::vector<const char*> argv, const std::string& bus_address = {}) {
    // The spawn call reads the arguments up to a null pointer, so this must come before data() is
    // taken.
    argv.push_back(nullptr);
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    if (!bus_address.empty()) g_subprocess_launcher_setenv(launcher, "DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), TRUE);
    GError* error = nullptr;
    process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process_) {
      first_line_ = std::string("spawn failed: ") + error->message;
      g_error_free(error);
      return;
    }
    GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    // A child that ends without printing gives null here, and first_line_ stays empty.
    gchar* line = g_data_input_stream_read_line_utf8(lines, nullptr, nullptr, nullptr);
    if (line) first_line_ = line;
    g_free(line);
    g_object_unref(lines);
  }
  ~Child() {
    if (!process_) return;
    // Killing alone returns at once; the wait makes sure the child has ended before its handle is
    // dropped.
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(process_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  const std::string& first_line() const { return first_line_; }

 private:
  GSubprocess* process_ = nullptr;
  std::string first_line_;
};

// Polls the condition while turning the default main context without blocking, since GLib
// dispatches bus signals only when a context is iterated. The condition is asked once more at the
// end, so one met right at the deadline still counts. A check that expects false always uses up
// the whole limit.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
  return done();
}

class PortalHotkeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The order matters: the daemon prints its address as its first line, and both the portal and
    // the connection below need that address.
    bus_daemon_ = new Child({"dbus-daemon", "--session", "--nofork", "--print-address=1"});
    const std::string address = bus_daemon_->first_line();
    portal_ = new Child({"/usr/bin/python3", VORLEK_WAYLAND_TEST_DIR "/shortcuts_portal.py"}, address);
    GError* error = nullptr;
    // The message bus flag makes the connection register with the daemon, without which calls to a
    // bus name would not be routed. On failure bus_ stays null, which SetUp reports.
    bus_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (error) g_error_free(error);
  }
  static void TearDownTestSuite() {
    // The clients of the private bus go before the daemon that serves them.
    if (bus_) g_object_unref(bus_);
    delete portal_;
    delete bus_daemon_;
  }
  void SetUp() override {
    ASSERT_EQ(portal_->first_line(), "ready") << "the stand-in portal did not start";
    ASSERT_NE(bus_, nullptr);
    // An earlier test may have left a refusal code or a missing interface behind. Reading the log
    // afterwards empties it, including a Session.Close from the previous test's service, so
    // seen[0] is this test's own first call.
    configure(0, {}, true);
    (void)calls();
  }

  static PortalHotkeyService::Options quick() { return {"org.freedesktop.portal.Desktop", std::chrono::seconds(5)}; }

  static void configure(uint32_t bind_code, const std::vector<std::string>& unbound, bool with_shortcuts) {
    GVariantBuilder ids;
    g_variant_builder_init(&ids, G_VARIANT_TYPE("as"));
    for (const auto& id : unbound) g_variant_builder_add(&ids, "s", id.c_str());
    // The "as" in the format consumes the builder, so it needs no separate end or clear.
    control("Configure", g_variant_new("(uasb)", bind_code, &ids, with_shortcuts));
  }
  static void press(const std::string& id) { control("Press", g_variant_new("(s)", id.c_str())); }
  // The calls the stand-in saw since the last look.
  static nlohmann::json calls() {
    GVariant* reply = control("Calls", nullptr);
    const gchar* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    // The text is borrowed from the reply, so it must be parsed before the reply is released.
    auto parsed = nlohmann::json::parse(text);
    g_variant_unref(reply);
    return parsed;
  }
  // Only a "Calls" reply is handed to the caller, who must release it; other replies are released
  // here and null is returned. A floating args value is taken over by the call.
  static GVariant* control(const char* method, GVariant* args) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.portal.Desktop",
                                                  "/org/freedesktop/portal/desktop", "org.vorlek.test.StandIn", method,
                                                  args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    if (error) g_error_free(error);
    if (reply && std::string(method) != "Calls") {
      g_variant_unref(reply);
      return nullptr;
    }
    return reply;
  }

  struct Presses {
    std::vector<std::string> events;
    HotkeyService::Handler handler(const std::string& name) {
      // The handler keeps a pointer to this object, so the object must not move while presses can
      // arrive. A handler named "new" records "new:Pressed" and then "new:Released".
      return [this, name](KeyState s) { events.push_back(name + ":" + key_state_name(s)); };
    }
  };
  static std::vector<HotkeyService::Binding> both(Presses& presses) {
    // The order here fixes the order of the results: results[0] is new-region and results[1] is
    // last-region.
    return {{"new-region", "Yangi region", "Cmd+Shift+2", presses.handler("new")},
            {"last-region", "Oxirgi region", "Ctrl+Alt+PrintScreen", presses.handler("last")}};
  }

  static inline Child* bus_daemon_ = nullptr;
  static inline Child* portal_ = nullptr;
  static inline GDBusConnection* bus_ = nullptr;
};

TEST_F(PortalHotkeys, BindsBothSlotsInOneSessionWithTheirTriggersAndDescriptions) {
  PortalHotkeyService service(bus_, quick());
  Presses presses;
  auto results = service.register_hotkeys(both(presses));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0]) << results[0].error();
  EXPECT_TRUE(results[1]) << results[1].error();

  const auto seen = calls();
  ASSERT_EQ(seen.size(), 2u) << seen.dump();
  EXPECT_EQ(seen[0]["method"], "CreateSession");
  EXPECT_EQ(seen[1]["method"], "BindShortcuts");
  EXPECT_EQ(seen[1]["parent"], "");
  const auto& shortcuts = seen[1]["shortcuts"];
  ASSERT_EQ(shortcuts.size(), 2u);
  EXPECT_EQ(shortcuts[0][0], "new-region");
  EXPECT_EQ(shortcuts[0][1]["description"], "Yangi region");
  // Cmd becomes LOGO, and the modifiers follow a fixed order rather than the typed one.
  EXPECT_EQ(shortcuts[0][1]["preferred_trigger"], "SHIFT+LOGO+2");
  EXPECT_EQ(shortcuts[1][0], "last-region");
  EXPECT_EQ(shortcuts[1][1]["preferred_trigger"], "CTRL+ALT+Print");
}

TEST_F(PortalHotkeys, ActivatedAndDeactivatedReachTheSlotsHandler) {
  PortalHotkeyService service(bus_, quick());
  Presses presses;
  (void)service.register_hotkeys(both(presses));
  press("last-region");
  // One press() yields both a press and a release, hence two events.
  ASSERT_TRUE(wait_until([&] { return presses.events.size() >= 2; }));
  EXPECT_EQ(presses.events, (std::vector<std::string>{"last:Pressed", "last:Released"}));
}

TEST_F(PortalHotkeys, RebindingClosesTheOldSessionAndOnlyTheNewOneFires) {
  PortalHotkeyService service(bus_, quick());
  Presses first, second;
  (void)service.register_hotkeys(both(first));
  // Entry 1 is the bind, after CreateSession. Reading the log also empties it, so the close is the
  // first entry seen later.
  const std::string old_session = calls()[1]["session"];
  ASSERT_TRUE(service.unregister_all());
  (void)service.register_hotkeys(both(second));
  const auto seen = calls();
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen[0]["method"], "Session.Close");
  EXPECT_EQ(seen[0]["session"], old_session);

  press("new-region");
  ASSERT_TRUE(wait_until([&] { return second.events.size() >= 2; }));
  EXPECT_TRUE(first.events.empty());
  EXPECT_EQ(second.events.front(), "new:Pressed");

  ASSERT_TRUE(service.unregister_all());  // suspended: presses do nothing
  press("new-region");
  // The two events of the earlier press are already counted, so only a third would show that a
  // suspended hotkey still fires.
  EXPECT_FALSE(wait_until([&] { return second.events.size() > 2; }, std::chrono::milliseconds(300)));
}

TEST_F(PortalHotkeys, ShuttingDownClosesTheSession) {
  // Lives outside the inner block because the close is sent when the service is destroyed at the
  // block's end.
  std::string session;
  {
    PortalHotkeyService service(bus_, quick());
    Presses presses;
    (void)service.register_hotkeys(both(presses));
    session = calls()[1]["session"];
  }
  const auto seen = calls();
  ASSERT_EQ(seen.size(), 1u) << seen.dump();
  EXPECT_EQ(seen[0]["method"], "Session.Close");
  EXPECT_EQ(seen[0]["session"], session);
}

TEST_F(PortalHotkeys, APortalWithoutTheInterfaceGivesTheBindCommandsReason) {
  configure(0, {}, false);
  PortalHotkeyService service(bus_, quick());
  Presses presses;
  auto results = service.register_hotkeys(both(presses));
  ASSERT_EQ(results.size(), 2u);
  for (const auto& r : results) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kBindCommandsReason);
  }
  // The missing interface is noticed before any session is requested.
  EXPECT_TRUE(calls().empty());

  // Nobody owns this name on the private bus; the single-hotkey call must give the same reason as
  // a portal lacking the interface.
  PortalHotkeyService nobody(bus_, {"org.freedesktop.portal.Nobody", std::chrono::seconds(2)});
  auto missing = nobody.register_hotkey("Cmd+Shift+2", [](KeyState) {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), kBindCommandsReason);
}

TEST_F(PortalHotkeys, ARefusedBindLeavesBothUnregisteredWithAReason) {
  for (uint32_t code : {1u, 2u}) {
    configure(code, {}, true);
    PortalHotkeyService service(bus_, quick());
    Presses presses;
    auto results = service.register_hotkeys(both(presses));
    ASSERT_EQ(results.size(), 2u);
    for (const auto& r : results) {
      ASSERT_FALSE(r);
      // The portal's code has to appear in the message, for example "portal javobi 2", next to the
      // command that can be used instead.
      EXPECT_NE(r.error().find("portal javobi " + std::to_string(code)), std::string::npos) << r.error();
      EXPECT_NE(r.error().find("vorlek --capture region"), std::string::npos) << r.error();
    }
    const auto seen = calls();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back()["method"], "Session.Close") << "a session with nothing bound is not kept";
  }
}

TEST_F(PortalHotkeys, OnlyTheShortcutsTheDesktopBoundCountAsRegistered) {
  configure(0, {"last-region"}, true);
  PortalHotkeyService service(bus_, quick());
  Presses presses;
  auto results = service.register_hotkeys(both(presses));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0]);
  // The bind as a whole succeeded, so this failure comes from the id missing among the bound
  // shortcuts.
  ASSERT_FALSE(results[1]);
  EXPECT_NE(results[1].error().find("bog'lamadi"), std::string::npos) << results[1].error();
}

TEST_F(PortalHotkeys, AnUnreadableHotkeyFailsAloneAndIsNotOffered) {
  PortalHotkeyService service(bus_, quick());
  Presses presses;
  auto bindings = both(presses);
  bindings[0].accelerator = "Cmd+Bogus";
  auto results = service.register_hotkeys(std::move(bindings));
  ASSERT_EQ(results.size(), 2u);
  ASSERT_FALSE(results[0]);
  EXPECT_NE(results[0].error().find("Cmd+Bogus"), std::string::npos) << results[0].error();
  EXPECT_TRUE(results[1]);
  const auto seen = calls();
  ASSERT_EQ(seen.size(), 2u);
  // Results keep the caller's positions while the offered list shrinks: last-region is results[1]
  // but shortcut 0.
  ASSERT_EQ(seen[1]["shortcuts"].size(), 1u);
  EXPECT_EQ(seen[1]["shortcuts"][0][0], "last-region");
}

TEST(XdgShortcutTrigger, ConvertsHotkeyTexts) {
  struct Case {
    const char* text;
    const char* trigger;
  };
  // The cases cover modifier reordering, renamed keys, a letter turned to lower case and a key
  // without modifiers.
  for (const Case& c : {Case{"Cmd+Shift+2", "SHIFT+LOGO+2"}, Case{"Ctrl+Alt+PrintScreen", "CTRL+ALT+Print"},
                        Case{"Shift+Ctrl+A", "CTRL+SHIFT+a"}, Case{"F5", "F5"}, Case{"Alt+Space", "ALT+space"}}) {
    auto trigger = xdg_shortcut_trigger(c.text);
    ASSERT_TRUE(trigger) << c.text << ": " << trigger.error();
    EXPECT_EQ(*trigger, c.trigger) << c.text;
  }
  // Modifiers without a key are refused, as is an unknown modifier.
  EXPECT_FALSE(xdg_shortcut_trigger("Cmd+Shift"));
  EXPECT_FALSE(xdg_shortcut_trigger("Hyper+2"));
}

}  // namespace
}  // namespace vorlek::wayland
