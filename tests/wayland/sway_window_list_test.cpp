// The sway window list against the test bed's headless sway (tests/wayland/testbed.sh): a plain
// GTK window, made floating at a known place, is listed with that rectangle, front-most.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/linux/wayland/sway_window_list.h"

namespace vorlek::wayland {
namespace {

// Both variables have to be set, or the test is skipped rather than failed. The missing-socket
// test below doesn't use this fixture and so runs anywhere.
class SwayWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("TESTBED_PICTURE") || !std::getenv("SWAYSOCK")) GTEST_SKIP() << "not inside the Wayland test bed";
  }
};

TEST_F(SwayWindows, ListsAFloatingWindowWithItsRectangleFirst) {
  const char* argv[] = {"/usr/bin/python3", VORLEK_WAYLAND_TEST_DIR "/plain_window.py", "Sinov oynasi", nullptr};
  GError* error = nullptr;
  GSubprocess* window = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
  ASSERT_NE(window, nullptr) << error->message;
  GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(window));
  // Blocks until the script prints a line. At end of output the result is null, which becomes an
  // empty string: the steps that need the window are then skipped and the failure is reported
  // after the cleanup.
  gchar* line = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, nullptr);
  const std::string ready = line ? line : "";
  g_free(line);
  g_object_unref(out);
  const std::string pid = g_subprocess_get_identifier(window);

  SwayWindowList list(std::getenv("SWAYSOCK"));
  std::optional<ListedWindow> found;
  // Polls every 100 ms for up to 10 s and returns the first window of this process that passes the
  // test. The index it hands over is the place in the whole list, not among this process's
  // windows, so 0 means front-most. A listing error is recorded and ends the wait at once.
  const auto listed = [&](auto&& test) -> std::optional<ListedWindow> {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      auto windows = list.windows();
      if (!windows) {
        ADD_FAILURE() << windows.error();
        return std::nullopt;
      }
      for (size_t i = 0; i < windows->size(); ++i) {
        if ((*windows)[i].pid == std::stoll(pid) && test((*windows)[i], i)) return (*windows)[i];
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
  };
  // GTK reports the window mapped before sway has shown it: wait until it is listed at all.
  if (ready == "ready" && listed([](const ListedWindow&, size_t) { return true; })) {
    // The pid criterion keeps the commands off other windows. Floating comes first because the
    // absolute position is meant for a floating window.
    const std::string command = "[pid=" + pid + "] floating enable, resize set 400 300, move position 200 150";
    const char* swaymsg[] = {"swaymsg", command.c_str(), nullptr};
    g_spawn_sync(nullptr, const_cast<gchar**>(swaymsg), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr);
    // The wait looks at x and the index alone; y and the size are compared afterwards, so a wrong
    // value there shows up as itself instead of as a timeout.
    found = listed([](const ListedWindow& w, size_t index) { return index == 0 && w.x == 200; });
  }
  // The child is ended before the assertions, because a failing ASSERT returns from the test and
  // would leave the window open.
  g_subprocess_force_exit(window);
  g_subprocess_wait(window, nullptr, nullptr);
  g_object_unref(window);

  ASSERT_EQ(ready, "ready") << "the test window did not open";
  ASSERT_TRUE(found) << "the floating window was not listed first at its place";
  EXPECT_EQ(found->title, "Sinov oynasi");
  EXPECT_EQ(found->y, 150);
  EXPECT_EQ(found->width, 400u);
  EXPECT_EQ(found->height, 300u);
  EXPECT_EQ(found->minimized, false);
}

TEST(SwayWindowListErrors, AMissingSocketIsAnErrorText) {
  SwayWindowList list("/nonexistent/sway-ipc.sock");
  auto windows = list.windows();
  ASSERT_FALSE(windows);
  EXPECT_NE(windows.error().find("sway IPC"), std::string::npos) << windows.error();
}

}  // namespace
}  // namespace vorlek::wayland
