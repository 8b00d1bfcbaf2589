// The shell's web views hold only the program's pages, and the bridge answers only them: a page
// served through the app scheme tries a frame from outside, calls without its key, a POST to the
// bridge and a navigation away.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "loopback_http_server.h"
#include "platform/linux/shell/gtk_shell.h"
#include "platform/linux/shell/view_guard.h"

namespace vorlek::linux_platform {
namespace {

using namespace std::chrono_literals;

// Runs the main loop by hand until `done` holds or the limit passes. It does not tell which of the
// two happened, so callers check the outcome themselves. A `done` that is always false makes it a
// fixed wait during which events are still handled.
void pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    g_usleep(5000);
  }
}

class WebViewGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    const auto base = std::filesystem::temp_directory_path() / ("vorlek-guard-" + std::to_string(::getpid()));
    folder_ = base;
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
    // Loaded and registered once per process, as a function's static is initialised on first use.
    // A failed load stays null, so later tests of this fixture fail at the assertion too.
    static GResource* pages = [] {
      GResource* r = g_resource_load(TEST_PAGES_RESOURCE, nullptr);
      if (r) g_resources_register(r);
      return r;
    }();
    ASSERT_TRUE(pages);
  }
  void TearDown() override {
    std::error_code ec;
    // The path is still empty when SetUp skipped for want of a display; then there is nothing to
    // delete.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  std::filesystem::path folder_;
};

TEST_F(WebViewGuard, AHostilePageRunsNoCommandAndStaysOurs) {
  testing::LoopbackHttpServer outside(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 12\r\nConnection: close\r\n\r\n<p>away</p>");
  // The last colon stands before the port; the first one belongs to the scheme.
  const std::string port = outside.base_url().substr(outside.base_url().rfind(':') + 1);
  GtkApplication* application = gtk_application_new("uz.vorlek.GuardTest", G_APPLICATION_NON_UNIQUE);
  ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
  // Declared outside the shell's block because the handler writes to it by reference, so it has to
  // outlive the shell.
  std::vector<std::string> commands;
  {
    GtkShell shell(application, /*sandboxed=*/false);
    shell.set_message_handler([&](const std::string&, std::string body, std::function<void(const std::string&)> reply) {
      // Records what got through to the program, independently of what the page reports in its
      // title.
      commands.push_back(nlohmann::json::parse(body).value("cmd", ""));
      reply(R"({"ok":true,"value":null})");
    });
    WindowSpec spec;
    spec.label = "main";
    spec.title = "guard";
    spec.page = "test/hostile.html?port=" + port;
    spec.width = 400;
    spec.height = 300;
    ASSERT_TRUE(shell.create_window(spec).ok());
    WebKitWebView* view = shell.view_of("main");
    auto title = [&] { return std::string(webkit_web_view_get_title(view) ? webkit_web_view_get_title(view) : ""); };
    pump_until([&] { return title().find("navigated") != std::string::npos; }, 20s);
    pump_until([] { return false; }, 1500ms);  // time for the navigation and the frame to go out

    EXPECT_EQ(title(), "message-refused post-refused own-ran own-post-ran navigated");
    // These two in this order and no others: a call that the page saw refused but that still
    // reached the handler would make the list longer.
    EXPECT_EQ(commands, (std::vector<std::string>{"own_call", "own_post"}));
    EXPECT_EQ(std::string(webkit_web_view_get_uri(view)), "vorlek://app/test/hostile.html?port=" + port);
    // front() is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(outside.requests().empty()) << outside.requests().front();
    shell.close_all();
  }
  // Later tests list the display's windows: this one must be gone from the server.
  gdk_display_sync(gdk_display_get_default());
  pump_until([] { return false; }, 300ms);
  g_object_unref(application);
}

TEST(ViewGuard, OnlyPictureFilesAreTakenFromADrop) {
  const auto dir = std::filesystem::temp_directory_path() / ("vorlek-drop-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto page = dir / "x.html", fifo = dir / "pipe.png", png = dir / "shot.png";
  FILE* f = std::fopen(page.c_str(), "w");
  std::fputs("<p>hi</p>", f);
  std::fclose(f);
  // Opening a pipe for reading normally blocks until a writer appears, so code that opened this
  // one would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 3);
  gdk_pixbuf_fill(pixbuf, 0x336699ff);
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, png.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixbuf);

  // GLib hands over an allocated string, which is copied and then freed.
  auto uri = [](const std::filesystem::path& p) {
    char* u = g_filename_to_uri(p.c_str(), nullptr, nullptr);
    std::string s(u);
    g_free(u);
    return s;
  };
  // An empty `expected` means that nothing is taken. The last row shows that an unsuitable file is
  // passed over and the search goes on to the next.
  struct Case {
    std::vector<std::string> uris;
    std::string expected;
  } cases[] = {
      {{"http://127.0.0.1:9/x.html"}, ""},
      {{uri(page)}, ""},
      {{uri(fifo)}, ""},  // a pipe named like a picture is never opened
      {{uri(page), uri(png)}, png.string()},
  };
  for (const auto& c : cases) {
    // The function takes a null-terminated array of C strings. The pointers borrow from c.uris,
    // which stays unchanged during the call.
    std::vector<char*> list;
    for (const auto& u : c.uris) list.push_back(const_cast<char*>(u.c_str()));
    list.push_back(nullptr);
    EXPECT_EQ(first_picture_file(list.data()), c.expected) << c.uris.back();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorlek::linux_platform
