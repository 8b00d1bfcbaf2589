// The Linux tray against a stand-in StatusNotifier host (tray_host.py) on a private session bus,
// and its XEmbed fallback inside trayer.
#include "platform/linux/shell/linux_tray.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "x11/private_session_bus.h"

namespace vorlek::linux_platform {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The variable exists so that the registration runs during static initialization, before the tests
// start. GoogleTest takes ownership of the environment object.
[[maybe_unused]] auto* const kBusEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

const std::filesystem::path kHostScript = std::filesystem::path(__FILE__).parent_path() / "tray_host.py";
// In menu order. The position counts: the host is told which item to click by its index here, so 1
// is the capture item and 2 is quit.
const std::vector<std::string> kMenuTexts = {"Oynani ko'rsatish", "Vorlek ol", "Chiqish"};

/// Runs the default main context until `done` or the limit; false on the limit.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition comes before the deadline, so one that already holds succeeds without running
  // the loop.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    GSource* wake = g_timeout_source_new(10);  // bounds each blocking iteration
    g_source_set_callback(wake, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(wake, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    // Removed whether or not it fired; if another event ended the iteration, the timer would
    // otherwise stay attached.
    g_source_destroy(wake);
    g_source_unref(wake);
  }
  return true;
}

// The condition can't hold, so this runs the loop for the full 200 ms. It gives late or unwanted
// events time to show up before a check.
void settle() { iterate_until([] { return false; }, 200ms); }

/// A child process whose standard output is collected; killed (by its own handle) if still running.
class Child {
 public:
  // Starts the process and begins reading its output at once. The result arrives through the
  // default main context, so the finished flag changes only while something runs that context.
  explicit Child(const std::vector<std::string>& argv) {
    std::vector<const char*> args;
    for (const auto& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    GError* error = nullptr;
    process_ = GRef<GSubprocess>::adopt(g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error));
    GErrorPtr owned(error);
    // A failed start counts as finished, so waiting returns immediately instead of using up its
    // limit; the exit status then reads -1.
    if (!process_) {
      finished_ = true;
      return;
    }
    // Reads to the end of the output and waits for the exit, so the child can't block on a full
    // pipe while the test does other work.
    g_subprocess_communicate_utf8_async(
        process_.get(), nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer self) {
          auto* me = static_cast<Child*>(self);
          char* out = nullptr;
          if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr, nullptr) && out) {
            me->output_ = out;
          }
          g_free(out);
          // Set even when the read failed, so that neither a wait nor the destructor hangs on a
          // broken child.
          me->finished_ = true;
        },
        this);
  }
  Child(const Child&) = delete;  // the running read holds this address
  Child& operator=(const Child&) = delete;
  // The pending read still points to this object, so the destructor runs the loop until the
  // callback has come, for up to 5 s. Killing the child first makes that quick.
  ~Child() {
    if (!process_) return;
    if (!finished_) g_subprocess_force_exit(process_.get());
    iterate_until([this] { return finished_; }, 5s);
  }
  bool started() const { return static_cast<bool>(process_); }
  // False means the time ran out with the child still running; it is not killed until destruction.
  bool wait(std::chrono::milliseconds limit = 30s) {
    return iterate_until([this] { return finished_; }, limit);
  }
  // GLib allows this question only after the process has exited, so call it once wait() has
  // returned true.
  int exit_status() const { return process_ ? g_subprocess_get_exit_status(process_.get()) : -1; }
  /// The last line written (the host's JSON report).
  std::string last_line() const {
    // Trailing line breaks go first, or the last line would be empty: "a\nb\n" becomes "a\nb" and
    // gives "b". Text without a line break is returned whole.
    std::string text = output_;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const auto cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
  }

 private:
  GRef<GSubprocess> process_;
  bool finished_ = false;
  std::string output_;
};

// Blocks without running the main context, so it suits commands that need no answer from the tray
// while they run. True means the command started and also exited with 0.
bool run_command(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  gint status = 0;
  return g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                      &status, nullptr) &&
         g_spawn_check_wait_status(status, nullptr);
}

bool name_has_owner(GDBusConnection* bus, const char* name) {
  // The call takes over the floating argument, so only the reply needs freeing. A failed call or
  // the 2 s timeout reads as "no owner", which lets callers simply poll.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

/// What the tray reported back.
struct Calls {
  int activations = 0;
  // Taken inside the callback, because the form can change again before the test looks.
  std::vector<TrayForm> forms_at_activation;
  std::vector<std::string> items;
};

class LinuxTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }

  // Connects on first use and keeps the connection for the rest of the test. A failure gives null,
  // which the tests assert against.
  GDBusConnection* session_bus() {
    if (!bus_) {
      bus_ = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
      // The bus is private to this test program and may end before it does.
      if (bus_) g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
    }
    return bus_.get();
  }

  // The activation callback keeps a reference to the caller's pointer and reads it at the time of
  // the call, so that variable has to stay alive while activations can arrive.
  TraySpec tray_spec(LinuxTray*& tray_ref) {
    TraySpec s;
    s.icon.width = 32;
    s.icon.height = 32;
    // Four different channel values make a mix-up visible: R, G, B, A of 10, 20, 30, 200 has to
    // reach the host as 200, 10, 20, 30.
    for (int i = 0; i < 32 * 32; ++i) s.icon.pixels.insert(s.icon.pixels.end(), {10, 20, 30, 200});
    s.tooltip = "Vorlek";
    // The first text of a pair is the id the callback gets back; the second is what the menu
    // shows.
    s.items = {{"show", kMenuTexts[0]}, {"capture", kMenuTexts[1]}, {"quit", kMenuTexts[2]}};
    s.on_activate = [this, &tray_ref] {
      ++calls_.activations;
      calls_.forms_at_activation.push_back(tray_ref ? tray_ref->form() : TrayForm::None);
    };
    s.on_menu_item = [this](const std::string& id) { calls_.items.push_back(id); };
    return s;
  }

  // Returned directly from the constructor call, so no copy or move takes place. That matters
  // because the running read already holds the object's address.
  Child start_host(int click) {
    return Child({"/usr/bin/python3", kHostScript.string(), "--click", std::to_string(click)});
  }

  static json host_report(const Child& host) {
    return json::parse(host.last_line(), nullptr, /*allow_exceptions=*/false);
  }

  GRef<GDBusConnection> bus_;
  Calls calls_;
};

TEST_F(LinuxTrayTest, ItemRegistersWithTheWatcherAndAnswersTheHost) {
  GDBusConnection* bus = session_bus();
  ASSERT_TRUE(bus);
  Child host = start_host(1);
  ASSERT_TRUE(host.started());
  // The watcher has to own its name before the tray is built, or the tray would start with the
  // fallback icon.
  ASSERT_TRUE(iterate_until([&] { return name_has_owner(bus, kStatusNotifierWatcherName); }))
      << "the stand-in host did not start";

  LinuxTray tray(bus);
  LinuxTray* tray_ref = &tray;
  ASSERT_TRUE(tray.build(tray_spec(tray_ref)).ok());
  EXPECT_EQ(tray.status_icon(), nullptr) << "no fallback icon while a watcher is present";

  // This wait runs the main context, so the tray in this same thread can answer the host's calls.
  // A plain blocking wait would leave the host without replies.
  ASSERT_TRUE(host.wait());
  ASSERT_EQ(host.exit_status(), 0) << host.last_line();
  const json report = host_report(host);
  EXPECT_EQ(report["title"], "Vorlek");
  EXPECT_EQ(report["category"], "ApplicationStatus");
  EXPECT_EQ(report["status"], "Active");
  EXPECT_EQ(report["item_is_menu"], false);
  EXPECT_EQ(report["tooltip_title"], "Vorlek");
  EXPECT_EQ(report["tooltip_icons"], json::parse("[[32,32]]"));
  // One 32 x 32 pixmap whose pixels are A, R, G, B.
  EXPECT_EQ(report["icons"], json::parse("[[32,32,[200,10,20,30,200,10,20,30]]]"));
  EXPECT_EQ(report["menu_items"], json(kMenuTexts));

  // The host may exit before its click has been handled here, so its end does not prove that the
  // callback ran.
  ASSERT_TRUE(iterate_until([&] { return !calls_.items.empty(); })) << "the menu click did not arrive";
  EXPECT_EQ(calls_.items, std::vector<std::string>{"capture"});
  // Comparing the whole list also checks the count: exactly one activation, made while the tray
  // was a StatusNotifier item.
  EXPECT_EQ(calls_.forms_at_activation, std::vector<TrayForm>{TrayForm::StatusNotifier});

  // ContextMenu: the item's own menu opens where the host asked.
  ASSERT_NE(tray.popup_menu(), nullptr);
  GtkWidget* menu = GTK_WIDGET(tray.popup_menu());
  ASSERT_TRUE(iterate_until([&] { return gtk_widget_get_mapped(menu); }));
  int x = -1, y = -1;
  // The position is read from the toplevel that holds the menu, in root coordinates, and only once
  // the menu is mapped. The -1 start values can't pass for a result.
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(menu)), &x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);
  tray.flush();
  settle();
}

TEST_F(LinuxTrayTest, SwitchesBetweenXembedIconAndItemAsTheWatcherComesAndGoes) {
  GDBusConnection* bus = session_bus();
  ASSERT_TRUE(bus);
  // This test needs the opposite start from the one above: without a watcher the tray has to begin
  // as the status icon.
  ASSERT_FALSE(name_has_owner(bus, kStatusNotifierWatcherName));
  LinuxTray tray(bus);
  LinuxTray* tray_ref = &tray;
  TraySpec s = tray_spec(tray_ref);
  std::vector<bool> icon_visible_at_activation;
  // The capture copies the old callback before the assignment replaces it, so the usual recording
  // still happens. Visibility is noted during the activation, since the icon may be back by the
  // time the host has exited.
  s.on_activate = [&, record = s.on_activate] {
    record();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    icon_visible_at_activation.push_back(gtk_status_icon_get_visible(tray.status_icon()));
    G_GNUC_END_IGNORE_DEPRECATIONS
  };
  ASSERT_TRUE(tray.build(std::move(s)).ok());
  EXPECT_EQ(tray.form(), TrayForm::StatusIcon);
  ASSERT_NE(tray.status_icon(), nullptr);

  {
    Child host = start_host(2);
    ASSERT_TRUE(host.wait());
    ASSERT_EQ(host.exit_status(), 0) << host.last_line();
    EXPECT_EQ(host_report(host)["menu_items"], json(kMenuTexts));
  }
  ASSERT_TRUE(iterate_until([&] { return !calls_.items.empty(); }));
  EXPECT_EQ(calls_.items, std::vector<std::string>{"quit"});
  EXPECT_EQ(calls_.forms_at_activation, std::vector<TrayForm>{TrayForm::StatusNotifier});
  EXPECT_EQ(icon_visible_at_activation, std::vector<bool>{false}) << "the XEmbed icon hides while the item shows";

  // The host is gone: the XEmbed icon comes back.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  EXPECT_TRUE(iterate_until(
      [&] { return tray.form() == TrayForm::StatusIcon && gtk_status_icon_get_visible(tray.status_icon()); }));
  G_GNUC_END_IGNORE_DEPRECATIONS
  settle();
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

TEST_F(LinuxTrayTest, WithoutBusTheXembedIconEmbedsAndAnswersClicks) {
  std::unique_ptr<Child> trayer;
  // trayer is optional. Without it the icon's tooltip and menu texts are still checked, and the
  // test is skipped at the point where embedding begins.
  if (char* path = g_find_program_in_path("trayer")) {
    trayer = std::make_unique<Child>(std::vector<std::string>{path});
    g_free(path);
  }

  // With no bus there is no watcher to look for, so the status icon is expected as soon as the
  // tray is built.
  LinuxTray tray(nullptr);
  LinuxTray* tray_ref = &tray;
  ASSERT_TRUE(tray.build(tray_spec(tray_ref)).ok());
  EXPECT_EQ(tray.form(), TrayForm::StatusIcon);
  GtkStatusIcon* icon = tray.status_icon();
  ASSERT_NE(icon, nullptr);
  EXPECT_STREQ(gtk_status_icon_get_tooltip_text(icon), "Vorlek");

  GtkMenu* menu = tray.popup_menu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> texts;
  std::vector<GtkWidget*> entries;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next) {
    entries.push_back(GTK_WIDGET(l->data));
    texts.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)));
  }
  // Frees the list alone; the widgets belong to the menu and are used again for the click below.
  g_list_free(children);
  EXPECT_EQ(texts, kMenuTexts);

  if (!trayer) GTEST_SKIP() << "trayer is not installed: embedding and clicks not checked";
  // Embedded first, then placed: wait for a real on-screen area.
  GdkRectangle area{};
  // Embedding alone isn't enough to aim at: until the icon has a position on the screen and a
  // width above 1, a click at its centre could miss.
  ASSERT_TRUE(iterate_until([&] {
    return gtk_status_icon_is_embedded(icon) && gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr) &&
           area.x >= 0 && area.y >= 0 && area.width > 1;
  })) << "trayer did not embed the icon";
  const std::string cx = std::to_string(area.x + area.width / 2);
  const std::string cy = std::to_string(area.y + area.height / 2);

  // The click counts at the release.
  ASSERT_TRUE(run_command({"xdotool", "mousemove", cx, cy, "mousedown", "1"}));
  // Gives an activation wrongly sent on the press time to arrive; without it the zero below could
  // pass too early.
  settle();
  EXPECT_EQ(calls_.activations, 0);
  ASSERT_TRUE(run_command({"xdotool", "mouseup", "1"}));
  ASSERT_TRUE(iterate_until([&] { return calls_.activations == 1; }));
  ASSERT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(menu))) << "a left click opens no menu";

  // No move is needed, as the pointer still rests on the icon's centre from the left click.
  ASSERT_TRUE(run_command({"xdotool", "click", "3"}));
  ASSERT_TRUE(iterate_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(menu)); })) << "no menu on right click";
  EXPECT_EQ(calls_.activations, 1) << "a right click does not activate";

  // Click "Vorlek ol" where it is on screen.
  GtkWidget* entry = entries[1];
  GtkWidget* popup = gtk_widget_get_toplevel(entry);
  GtkAllocation box{};
  gtk_widget_get_allocation(entry, &box);
  int x = 0, y = 0, ox = 0, oy = 0;
  // Converts the entry's centre to popup coordinates, to which the popup's screen origin is added
  // below. A 100 x 20 entry at (0, 20) in a popup at (40, 30) has its centre at (50, 30) in the
  // popup, so the click goes to (90, 60).
  ASSERT_TRUE(gtk_widget_translate_coordinates(entry, popup, box.width / 2, box.height / 2, &x, &y));
  gdk_window_get_origin(gtk_widget_get_window(popup), &ox, &oy);
  settle();  // a release right after the popup counts as the end of the opening press
  ASSERT_TRUE(run_command({"xdotool", "mousemove", std::to_string(ox + x), std::to_string(oy + y), "click", "1"}));
  ASSERT_TRUE(iterate_until([&] { return !calls_.items.empty(); }));
  EXPECT_EQ(calls_.items, std::vector<std::string>{"capture"});
  // Still the one left click from before: choosing a menu item must not count as an activation.
  EXPECT_EQ(calls_.activations, 1);
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace
}  // namespace vorlek::linux_platform
