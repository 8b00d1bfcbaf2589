/*
 * Checks pinned pictures: pin_image stores a picture under a label and opens a small window for
 * it, get_pin_image returns the picture, and close_pin removes both. The fake shell keeps the
 * created windows by label and lists the operations, so window and picture can be checked apart.
 * The two can part ways, when a window cannot be made or has gone by other means, and the tests
 * fix what happens to the picture then. The last test goes the same way through the command table
 * with JSON arguments.
 */
#include <gtest/gtest.h>

#include "core/commands.h"
#include "outputs/pin_windows.h"
#include "unit/fakes.h"

using namespace vorlek;
using vorlek::testing::TestApp;

TEST(PinImage, KeepsThePictureAsSentAndOpensABorderlessOnTopWindow) {
  TestApp t;
  // The payload is not valid base64 and is still accepted: it is neither decoded nor checked here,
  // only stored behind a data URL prefix. The last argument becomes the number in the label.
  ASSERT_TRUE(pin_image(t.app, "not base64!", 800, 600, 1765000000123).ok());
  const std::string label = "pin-1765000000123";
  ASSERT_TRUE(t.shell.windows.count(label));
  const WindowSpec& w = t.shell.windows[label].props;
  EXPECT_EQ(w.title, "Vorlek — Pin");
  EXPECT_EQ(w.page, "pin.html");
  EXPECT_EQ(w.width, 800);
  EXPECT_EQ(w.height, 600);
  EXPECT_FALSE(w.decorations);
  EXPECT_FALSE(w.resizable);
  EXPECT_TRUE(w.always_on_top);
  EXPECT_TRUE(w.shadow);
  EXPECT_TRUE(w.visible);
  EXPECT_FALSE(w.x || w.y || w.center) << "the window system places a pin";
  EXPECT_EQ(*get_pin_image(t.app, label), "data:image/png;base64,not base64!");
  EXPECT_EQ(*get_pin_image(t.app, label), "data:image/png;base64,not base64!") << "reading keeps the entry";
}

TEST(PinImage, SmallPicturesGetAtLeastSixtyByForty) {
  struct Case {
    double width, height, window_width, window_height;
  };
  // The minimum applies to each side on its own: 10 × 500 becomes 60 × 500, so the shape may
  // change. Sizes above it keep their fraction, as 61.5 does.
  for (const Case& c : {Case{10, 10, 60, 40}, Case{59.5, 39.9, 60, 40}, Case{61.5, 41, 61.5, 41}, Case{10, 500, 60, 500}}) {
    const WindowSpec w = pin_window_spec("pin-1", c.width, c.height);
    EXPECT_EQ(w.width, c.window_width) << c.width;
    EXPECT_EQ(w.height, c.window_height) << c.height;
  }
}

TEST(PinImage, AWindowThatCannotBeMadeFailsButKeepsThePicture) {
  TestApp t;
  // Makes the fake shell refuse this label, the way it would for one already in use.
  t.shell.refuse_create.insert("pin-5");
  auto st = pin_image(t.app, "AAAA", 100, 100, 5);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "pin oyna: a window with this label exists");
  // The picture stays stored under its label although the call failed, so a caller cannot take an
  // error to mean that nothing was kept.
  EXPECT_EQ(*get_pin_image(t.app, "pin-5"), "data:image/png;base64,AAAA");
}

TEST(PinImage, TwoPinsAreSeparateAndClosingOneLeavesTheOther) {
  TestApp t;
  ASSERT_TRUE(pin_image(t.app, "AAAA", 100, 100, 1000).ok());
  ASSERT_TRUE(pin_image(t.app, "BBBB", 100, 100, 1001).ok());
  close_pin(t.app, "pin-1000");
  EXPECT_FALSE(t.shell.windows.count("pin-1000"));
  EXPECT_TRUE(t.shell.windows.count("pin-1001"));
  // Closing forgets the picture along with the window, so stored pictures do not pile up.
  EXPECT_EQ(get_pin_image(t.app, "pin-1000").error(), "pin rasmi topilmadi");
  EXPECT_EQ(*get_pin_image(t.app, "pin-1001"), "data:image/png;base64,BBBB");
}

TEST(ClosePin, UnknownLabelChangesNothingAndAWindowGoneElsewhereStillForgetsThePicture) {
  TestApp t;
  ASSERT_TRUE(pin_image(t.app, "AAAA", 100, 100, 7).ok());
  close_pin(t.app, "pin-8");
  EXPECT_TRUE(t.shell.windows.count("pin-7"));
  EXPECT_TRUE(get_pin_image(t.app, "pin-7").ok());
  EXPECT_EQ(t.shell.ops, std::vector<std::string>{"create pin-7"}) << "no close for a window that is not there";

  // Erasing from the fake directly bypasses close_pin, so the picture is still stored when
  // close_pin runs without a window to close.
  t.shell.windows.erase("pin-7");  // closed some other way
  close_pin(t.app, "pin-7");
  EXPECT_EQ(get_pin_image(t.app, "pin-7").error(), "pin rasmi topilmadi");
}

TEST(PinCommands, LabelComesFromTheClockAndTheAnswersAreJson) {
  TestApp t;
  CommandTable table;
  register_all_commands(table, t.app);
  // Prepares and runs a command by name. EXPECT is used because ASSERT returns without a value and
  // does not fit a lambda that returns a result.
  auto run = [&](const char* name, const nlohmann::json& args) {
    auto call = table.prepare(name, args, Caller{"editor"});
    EXPECT_TRUE(call.ok()) << call.error();
    return call->run();
  };
  // Width is a fraction and height a whole number, and both are accepted. The width of 10.5 is
  // below the minimum, so the window gets 60.
  auto pinned = run("pin_image", {{"pngB64", "iVBOR"}, {"width", 10.5}, {"height", 600}});
  ASSERT_TRUE(pinned.ok()) << pinned.error();
  EXPECT_TRUE(pinned->is_null());
  ASSERT_EQ(t.shell.windows.size(), 1u);
  // The command answers null and not the label, so the label is taken from the only window in the
  // fake shell.
  const std::string label = t.shell.windows.begin()->first;
  ASSERT_EQ(label.rfind("pin-", 0), 0u);
  EXPECT_EQ(label.size(), 4u + 13u) << "milliseconds since the epoch";
  EXPECT_EQ(label.find_first_not_of("0123456789", 4), std::string::npos);
  EXPECT_EQ(t.shell.windows[label].props.width, 60);

  auto picture = run("get_pin_image", {{"label", label}});
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(*picture, "data:image/png;base64,iVBOR");
  auto closed = run("close_pin", {{"label", label}});
  ASSERT_TRUE(closed.ok());
  EXPECT_TRUE(closed->is_null());
  EXPECT_TRUE(t.shell.windows.empty());
  EXPECT_EQ(run("get_pin_image", {{"label", label}}).error(), "pin rasmi topilmadi");
  // Closing a label that was never pinned is a success, not an error, so closing twice does no
  // harm.
  EXPECT_TRUE(run("close_pin", {{"label", "pin-0"}}).ok());
}
