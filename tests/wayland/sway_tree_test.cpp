// The window list read from a small saved sway layout tree: one output with a tiled pair, a
// floating window and a hidden tab, a second output with a fullscreen window, the scratchpad.
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/wayland/sway_tree.h"

namespace vorlek::wayland {
namespace {

constexpr const char* kTree = R"({
  "id": 1, "type": "root", "name": "root", "rect": {"x": 0, "y": 0, "width": 3840, "height": 1080},
  "focus": [3, 4, 2],
  "nodes": [
    {"id": 2, "type": "output", "name": "__i3", "focus": [20], "nodes": [
      {"id": 20, "type": "workspace", "name": "__i3_scratch", "focus": [21], "nodes": [], "floating_nodes": [
        {"id": 21, "type": "floating_con", "name": "notes", "pid": 700, "app_id": "notes", "visible": false,
         "fullscreen_mode": 0, "rect": {"x": 100, "y": 100, "width": 500, "height": 400}}]}]},
    {"id": 3, "type": "output", "name": "HEADLESS-1", "focus": [30, 39],
     "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}, "nodes": [
      {"id": 30, "type": "workspace", "name": "1", "fullscreen_mode": 1, "focus": [33, 32, 31], "floating_nodes": [
        {"id": 33, "type": "floating_con", "name": "Kalkulyator", "pid": 303, "app_id": "calc", "visible": true,
         "fullscreen_mode": 0, "rect": {"x": 700, "y": 300, "width": 400, "height": 300}}],
       "nodes": [
        {"id": 31, "type": "con", "name": "left", "pid": 301, "app_id": "foot", "visible": true, "fullscreen_mode": 0,
         "rect": {"x": 0, "y": 0, "width": 960, "height": 1080}, "nodes": []},
        {"id": 32, "type": "con", "name": null, "layout": "tabbed", "focus": [35, 34], "nodes": [
          {"id": 34, "type": "con", "name": "hidden tab", "pid": 304, "app_id": "editor", "visible": false,
           "fullscreen_mode": 0, "rect": {"x": 960, "y": 25, "width": 960, "height": 1055}},
          {"id": 35, "type": "con", "name": "Vorlek", "pid": 305, "app_id": null, "visible": true,
           "window_properties": {"class": "Vorlek", "title": "Vorlek"}, "fullscreen_mode": 0,
           "rect": {"x": 960, "y": 25, "width": 960, "height": 1055}}]}]},
      {"id": 39, "type": "workspace", "name": "3", "focus": [], "nodes": [
        {"id": 40, "type": "con", "name": "elsewhere", "pid": 400, "app_id": "foot", "visible": false,
         "fullscreen_mode": 0, "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}}]}]},
    {"id": 4, "type": "output", "name": "HEADLESS-2", "focus": [50],
     "rect": {"x": 1920, "y": 0, "width": 1920, "height": 1080}, "nodes": [
      {"id": 50, "type": "workspace", "name": "2", "fullscreen_mode": 1, "focus": [52, 51], "nodes": [
        {"id": 51, "type": "con", "name": "under", "pid": 501, "app_id": "foot", "visible": true, "fullscreen_mode": 0,
         "rect": {"x": 1920, "y": 0, "width": 960, "height": 1080}},
        {"id": 52, "type": "con", "name": "Video", "pid": 502, "app_id": "mpv", "visible": true, "fullscreen_mode": 1,
         "rect": {"x": 1920, "y": 0, "width": 1920, "height": 1080}}]}]}]
})";

TEST(SwayTree, ListsTheShownWindowsFrontMostFirst) {
  auto windows = windows_in_sway_tree(kTree);
  ASSERT_TRUE(windows) << windows.error();
  struct Expected {
    const char* title;
    int64_t pid;
    const char* app;
    int32_t x, y;
    uint32_t width, height;
  };
  // Fullscreen over floating over tiled; within a layer the focus order sway keeps (the most
  // recently focused output first). Hidden tabs, other workspaces and the scratchpad are not shown.
  const Expected expected[] = {
      {"Video", 502, "mpv", 1920, 0, 1920, 1080},
      {"Kalkulyator", 303, "calc", 700, 300, 400, 300},
      {"Vorlek", 305, "Vorlek", 960, 25, 960, 1055},  // an Xwayland client, named by its class
      {"left", 301, "foot", 0, 0, 960, 1080},
      {"under", 501, "foot", 1920, 0, 960, 1080},
  };
  ASSERT_EQ(windows->size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ListedWindow& w = (*windows)[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.title);
    EXPECT_EQ(w.title, e.title);
    EXPECT_EQ(w.pid, e.pid);  // the program's own windows are told apart by this
    EXPECT_EQ(w.app, e.app);
    EXPECT_EQ(w.x, e.x);
    EXPECT_EQ(w.y, e.y);
    EXPECT_EQ(w.width, e.width);
    EXPECT_EQ(w.height, e.height);
    EXPECT_EQ(w.minimized, false);
    EXPECT_EQ(w.z, static_cast<int32_t>(std::size(expected) - i));
  }
}

TEST(SwayTree, ToleratesOddInput) {
  EXPECT_FALSE(windows_in_sway_tree("not json"));
  EXPECT_FALSE(windows_in_sway_tree("[]"));
  auto empty = windows_in_sway_tree(R"({"type": "root", "nodes": []})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  // A view without a usable rect or title keeps those absent rather than made up.
  auto bare = windows_in_sway_tree(R"({"type": "root", "nodes": [{"type": "con", "pid": 9, "visible": true,
                                        "name": null, "rect": {"x": "?"}}]})");
  ASSERT_TRUE(bare);
  ASSERT_EQ(bare->size(), 1u);
  EXPECT_FALSE((*bare)[0].x.has_value());
  EXPECT_FALSE((*bare)[0].width.has_value());
  EXPECT_FALSE((*bare)[0].title.has_value());
  EXPECT_FALSE((*bare)[0].app.has_value());
}

}  // namespace
}  // namespace vorlek::wayland
