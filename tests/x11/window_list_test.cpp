/*
 * Creates real windows on the X server and checks how X11WindowList reports them: order, titles,
 * outline, process and minimised state. One fixture works without a window manager and sets a
 * window's state by hand; the other starts openbox and asks it for changes through client
 * messages. The test windows live on the fixture's connection while the service has its own, so a
 * change must be synced before the windows are listed. What openbox does happens in its own time
 * and is polled for.
 */
#include "platform/linux/x11/x11_window_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/x11/xcb_property.h"
#include "x11_test_support.h"

namespace vorlek {
namespace {

using namespace std::chrono_literals;

// The tests fill this with designated initialisers, which must follow the order of the fields. An
// unset optional leaves the property off the window altogether, which is not the same as an empty
// value.
struct WindowSpec {
  int16_t x, y;
  uint16_t width, height;
  uint16_t border = 0;
  std::optional<std::string> net_name = std::nullopt;  // UTF-8
  std::optional<std::string> wm_name = std::nullopt;   // Latin-1
  std::optional<std::string> wm_class = std::nullopt;  // "instance\0class\0"
  std::optional<uint32_t> pid = std::nullopt;
  bool override_redirect = false;
  bool input_only = false;
  bool mapped = true;
};

// A window of the test's own client, destroyed with the object.
class TestWindow {
 public:
  // Properties and hints are set before the window is mapped, so a window manager finds them when
  // it first handles the window. Without the final sync, another connection could ask for the list
  // before the server has handled these requests.
  TestWindow(const XcbConnection& conn, const WindowSpec& s) : c_(conn.get()), id_(xcb_generate_id(c_)) {
    const uint32_t override_redirect = s.override_redirect ? 1 : 0;
    // X requires depth 0 and border 0 for an input-only window and refuses the request otherwise.
    xcb_create_window(c_, s.input_only ? 0 : XCB_COPY_FROM_PARENT, id_, conn.root(), s.x, s.y, s.width, s.height,
                      s.input_only ? 0 : s.border,
                      s.input_only ? XCB_WINDOW_CLASS_INPUT_ONLY : XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &override_redirect);
    const auto atoms = intern_atoms(c_, {"_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID"});
    if (s.net_name) set(atoms[0], atoms[1], 8, s.net_name->size(), s.net_name->data());
    if (s.wm_name) set(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, s.wm_name->size(), s.wm_name->data());
    if (s.wm_class) set(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, s.wm_class->size(), s.wm_class->data());
    if (s.pid) set(atoms[2], XCB_ATOM_CARDINAL, 32, 1, &*s.pid);
    // Asks a window manager to keep the requested place (USPosition | USSize).
    uint32_t hints[18] = {1 | 2, 0, 0, 0, 0};
    set(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    if (s.mapped) xcb_map_window(c_, id_);
    testing::sync(c_);
  }
  // The sync matters to what runs next: a later test may list the whole screen and expect only its
  // own windows.
  ~TestWindow() {
    xcb_destroy_window(c_, id_);
    testing::sync(c_);
  }
  xcb_window_t id() const { return id_; }

  // `count` is in items of `format` bits, not in bytes: 15 characters at format 8, one process id
  // at format 32.
  void set(xcb_atom_t property, xcb_atom_t type, uint8_t format, size_t count, const void* data) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id_, property, type, format, static_cast<uint32_t>(count), data);
  }
  void raise() {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, id_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    testing::sync(c_);
  }

 private:
  // Borrowed from the XcbConnection, which must outlive the window. Declared before id_ because
  // the id is generated from it.
  xcb_connection_t* c_;
  xcb_window_t id_;
};

std::vector<std::string> titles(const std::vector<ListedWindow>& list) {
  std::vector<std::string> out;
  for (const auto& w : list) out.push_back(w.title.value_or("<none>"));
  return out;
}

// The pointer leads into `list` and is valid only as long as the list is; null when no title
// matches.
const ListedWindow* by_title(const std::vector<ListedWindow>& list, const std::string& title) {
  for (const auto& w : list) {
    if (w.title == title) return &w;
  }
  return nullptr;
}

class WindowListWithoutWm : public ::testing::Test {
 protected:
  XcbConnection conn_ = testing::test_connection();
};

TEST_F(WindowListWithoutWm, ListsMappedTopLevelsFrontMostFirstWithTheirProperties) {
  // The class holds two strings, each ended by a NUL, so the length is given: 5 + 1 + 8 + 1 = 15.
  // Without it the text would stop at the first NUL. The second string is the one expected as the
  // app name.
  TestWindow alpha(conn_, {.x = 10, .y = 20, .width = 200, .height = 100, .border = 3,
                           .net_name = "Alfa \xE2\x9C\x93", .wm_name = "Alpha", .wm_class = std::string("alpha\0AlphaApp\0", 15),
                           .pid = 4242});
  TestWindow beta(conn_, {.x = -30, .y = 40, .width = 120, .height = 90, .wm_name = "B\xEAta",
                          .wm_class = std::string("beta\0Beta\0", 10)});
  TestWindow gamma(conn_, {.x = 300, .y = 310, .width = 64, .height = 48, .net_name = "Gamma"});
  // This window and the next two must stay out of the list: one bypasses window managers, one is
  // not mapped, one is input-only.
  TestWindow popup(conn_, {.x = 0, .y = 0, .width = 50, .height = 50, .net_name = "popup", .override_redirect = true});
  TestWindow hidden(conn_, {.x = 0, .y = 0, .width = 50, .height = 50, .net_name = "unmapped", .mapped = false});
  TestWindow input(conn_, {.x = 0, .y = 0, .width = 50, .height = 50, .input_only = true});

  X11WindowList service;
  auto list = service.windows();
  ASSERT_TRUE(list.ok()) << list.error();
  // New windows start on top, so the last one created comes first. "Alfa" rather than "Alpha"
  // shows that the UTF-8 name is preferred, and the Latin-1 byte EA arrives as C3 AA.
  ASSERT_EQ(titles(*list), (std::vector<std::string>{"Gamma", "B\xC3\xAAta", "Alfa \xE2\x9C\x93"}));
  EXPECT_GT(*(*list)[0].z, *(*list)[1].z);
  EXPECT_GT(*(*list)[1].z, *(*list)[2].z);

  const ListedWindow& a = (*list)[2];
  EXPECT_EQ(a.app, "AlphaApp");
  EXPECT_EQ(a.pid, 4242);
  EXPECT_EQ(a.minimized, false);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 20);
  EXPECT_EQ(a.width, 206u);  // border on both sides
  EXPECT_EQ(a.height, 106u);

  const ListedWindow& b = (*list)[1];
  EXPECT_EQ(b.app, "Beta");
  EXPECT_FALSE(b.pid.has_value());
  EXPECT_EQ(b.x, -30);

  const ListedWindow& g = (*list)[0];
  EXPECT_FALSE(g.app.has_value());
  EXPECT_EQ(g.width, 64u);

  // Raising changes the order; a hidden state marks the window minimised.
  alpha.raise();
  // No window manager runs here, so the test writes the state itself. The window stays mapped and
  // must stay listed.
  const auto atoms = intern_atoms(conn_.get(), {"_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"});
  beta.set(atoms[0], XCB_ATOM_ATOM, 32, 1, &atoms[1]);
  testing::sync(conn_.get());
  list = service.windows();
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(titles(*list), (std::vector<std::string>{"Alfa \xE2\x9C\x93", "Gamma", "B\xC3\xAAta"}));
  EXPECT_EQ((*list)[0].minimized, false);
  EXPECT_EQ((*list)[2].minimized, true);
}

TEST_F(WindowListWithoutWm, LogicalUnitsDivideByTheScale) {
  TestWindow w(conn_, {.x = -31, .y = 20, .width = 200, .height = 101, .net_name = "scaled"});
  X11WindowList service(2);
  auto list = service.windows();
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list->size(), 1u);
  // -31 / 2 = -15.5 goes down to -16; cutting toward zero would give -15.
  EXPECT_EQ(list->front().x, -16);  // floor, so adjacent windows never overlap
  EXPECT_EQ(list->front().y, 10);
  EXPECT_EQ(list->front().width, 100u);
  // 101 / 2 = 50.5 becomes 50.
  EXPECT_EQ(list->front().height, 50u);
}

// The same through a real window manager: EWMH lists, frames, activation and iconification.
class WindowListUnderOpenbox : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in the string's own buffer, so `dir` has to be writable and
    // holds the real name afterwards.
    std::string dir = (std::filesystem::temp_directory_path() / "vorlek-openbox-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    home_ = dir;
    openbox_.emplace(std::vector<std::string>{"openbox", "--sm-disable"},
                     std::vector<std::string>{"XDG_CONFIG_HOME=" + home_, "XDG_CACHE_HOME=" + home_,
                                              "XDG_DATA_HOME=" + home_});
    ASSERT_TRUE(openbox_->started());
    // Openbox publishes its EWMH properties before it redirects map requests: it is ready
    // once it frames a probe window.
    ASSERT_TRUE(testing::wait_until([&] {
      // Each round maps a fresh probe and gives it 300 ms to get a frame; the outer wait repeats
      // this for up to 10 seconds.
      TestWindow probe(conn_, {.x = 0, .y = 0, .width = 10, .height = 10});
      return testing::wait_until([&] { return parent_of(probe.id()) != conn_.root(); }, 300ms);
    })) << "openbox did not start";
  }
  void TearDown() override {
    // Stops openbox and waits for its end first, so it cannot write into the folder during the
    // deletion.
    openbox_.reset();
    std::filesystem::remove_all(home_);
  }

  xcb_window_t parent_of(xcb_window_t w) {
    auto tree = take_reply(conn_.get(), xcb_query_tree(conn_.get(), w), xcb_query_tree_reply);
    return tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
  }

  // Sends a client message to the root, as pagers and taskbars do.
  void message(xcb_window_t w, const char* type, std::vector<uint32_t> data) {
    const auto atom = intern_atoms(conn_.get(), {type})[0];
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = atom;
    // The message has five 32-bit slots: further values are dropped, and unfilled slots stay 0
    // from the initialiser.
    for (size_t i = 0; i < data.size() && i < 5; ++i) ev.data.data32[i] = data[i];
    // The mask delivers the event to the client that redirects the root's children, which is the
    // window manager.
    xcb_send_event(conn_.get(), 0, conn_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    testing::sync(conn_.get());
  }

  // The last list read is returned even when the wait ran out, so callers test the condition again
  // and can print what was there. A failed read counts as "not yet".
  std::vector<ListedWindow> list_when(X11WindowList& service, const std::function<bool(const std::vector<ListedWindow>&)>& ok) {
    std::vector<ListedWindow> last;
    testing::wait_until([&] {
      auto list = service.windows();
      if (!list.ok()) return false;
      last = *list;
      return ok(last);
    });
    return last;
  }

  XcbConnection conn_ = testing::test_connection();
  std::string home_;
  std::optional<testing::ChildProcess> openbox_;
};

TEST_F(WindowListUnderOpenbox, ReadsTheStackingListWithFramesAndStates) {
  TestWindow alpha(conn_, {.x = 40, .y = 60, .width = 200, .height = 100, .net_name = "Alpha",
                           .wm_class = std::string("alpha\0AlphaApp\0", 15), .pid = 1111});
  TestWindow beta(conn_, {.x = 400, .y = 60, .width = 200, .height = 100, .net_name = "Beta",
                          .wm_class = std::string("beta\0BetaApp\0", 13), .pid = 2222});
  TestWindow gamma(conn_, {.x = 40, .y = 400, .width = 200, .height = 100, .net_name = "Gamma"});

  X11WindowList service;
  const auto three = [](const std::vector<ListedWindow>& l) {
    return l.size() == 3 && l[0].title == "Gamma" && l[1].title == "Beta" && l[2].title == "Alpha";
  };
  auto list = list_when(service, three);
  ASSERT_TRUE(three(list)) << ::testing::PrintToString(titles(list));

  // The outline is the frame openbox put around the client.
  for (const auto* t : {"Alpha", "Beta", "Gamma"}) {
    const ListedWindow* w = by_title(list, t);
    ASSERT_NE(w, nullptr);
    const TestWindow& tw = std::string(t) == "Alpha" ? alpha : std::string(t) == "Beta" ? beta : gamma;
    auto tree = take_reply(conn_.get(), xcb_query_tree(conn_.get(), tw.id()), xcb_query_tree_reply);
    ASSERT_TRUE(tree);
    // Frames can be nested, so the direct parent need not be the outermost window. The one sought
    // has the root as its parent, which makes its position a screen position.
    xcb_window_t frame = tree->parent;
    while (true) {  // climb to the root's child
      auto up = take_reply(conn_.get(), xcb_query_tree(conn_.get(), frame), xcb_query_tree_reply);
      ASSERT_TRUE(up);
      if (up->parent == conn_.root()) break;
      frame = up->parent;
    }
    ASSERT_NE(frame, conn_.root()) << t << " was not reparented";
    auto g = take_reply(conn_.get(), xcb_get_geometry(conn_.get(), frame), xcb_get_geometry_reply);
    ASSERT_TRUE(g);
    EXPECT_EQ(w->x, g->x) << t;
    EXPECT_EQ(w->y, g->y) << t;
    // Geometry leaves the border out, so it is added for both sides.
    EXPECT_EQ(w->width, g->width + 2u * g->border_width) << t;
    EXPECT_EQ(w->height, g->height + 2u * g->border_width) << t;
    EXPECT_GT(w->height, 100u) << t << ": title bar included";
    EXPECT_EQ(w->minimized, false) << t;
  }
  EXPECT_EQ(by_title(list, "Alpha")->app, "AlphaApp");
  EXPECT_EQ(by_title(list, "Alpha")->pid, 1111);
  EXPECT_EQ(by_title(list, "Beta")->pid, 2222);
  EXPECT_FALSE(by_title(list, "Gamma")->pid.has_value());

  // Activating Alpha brings it to the front; iconifying Beta keeps it listed as minimised.
  message(alpha.id(), "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
  // IconicState in ICCCM, the value with which WM_CHANGE_STATE asks for iconification.
  const uint32_t iconic = 3;
  message(beta.id(), "WM_CHANGE_STATE", {iconic});
  // Where Beta ends up in the order is left open. The pointer is tested before it is followed,
  // since Beta may be missing from a list read along the way.
  const auto reordered = [](const std::vector<ListedWindow>& l) {
    return l.size() == 3 && l[0].title == "Alpha" && by_title(l, "Beta") && by_title(l, "Beta")->minimized == true;
  };
  list = list_when(service, reordered);
  ASSERT_TRUE(reordered(list)) << ::testing::PrintToString(titles(list));
  EXPECT_GT(*by_title(list, "Alpha")->z, *by_title(list, "Gamma")->z);
}

}  // namespace
}  // namespace vorlek
