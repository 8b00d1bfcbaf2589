// The portal screen service against a private headless sway showing a known picture
// (run by tests/wayland/testbed.sh, which exports TESTBED_PICTURE and TESTBED_SIZE).
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/linux/wayland/portal_screen_service.h"
#include "platform/linux/wayland/wayland_session.h"
#include "util/png_codec.h"

namespace vorlek::wayland {
namespace {

// Compares what the portal service lists and captures with the picture the test bed shows. GTK is
// opened once for the suite, and each test is skipped outside the test bed or fails if the display
// did not open. Tests that need a failing portal pass a bus name nobody owns, while the monitor
// list still works and supplies the monitor to capture.
class PortalScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come before GTK is initialised; it rules out a fallback to X11, which would test the
    // wrong session type.
    gdk_set_allowed_backends("wayland");
    opened_ = gtk_init_check(nullptr, nullptr);
  }
  void SetUp() override {
    // The skip comes first, so a run outside the test bed is not reported as a display failure.
    if (!std::getenv("TESTBED_PICTURE")) GTEST_SKIP() << "not inside the Wayland test bed";
    ASSERT_TRUE(opened_) << "GTK could not open the test bed's Wayland display";
  }
  static RgbaImage shown_picture() {
    std::ifstream in(std::getenv("TESTBED_PICTURE"), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = decode_png_rgba(bytes);
    // An unreadable picture becomes an empty image, which the width check in the capture test
    // catches.
    return image.ok() ? std::move(image.value()) : RgbaImage{};
  }
  static inline bool opened_ = false;
};

TEST_F(PortalScreen, RunsAsAWaylandSession) { EXPECT_TRUE(is_wayland_session(gdk_display_get_default())); }

TEST_F(PortalScreen, ListsTheOutputAndCapturesExactlyWhatItShows) {
  PortalScreenService service;
  auto monitors = service.monitors();
  ASSERT_TRUE(monitors.ok()) << monitors.error();
  ASSERT_EQ(monitors->size(), 1u);
  const MonitorInfo& m = monitors->front();
  const RgbaImage expected = shown_picture();
  ASSERT_GT(expected.width, 0u);
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.y, 0);
  EXPECT_EQ(m.width, expected.width);
  EXPECT_EQ(m.height, expected.height);
  // At scale 1 logical and pixel sizes agree, so the monitor's size can be compared directly with
  // the picture's.
  EXPECT_EQ(m.scale, 1.0f);
  EXPECT_TRUE(m.primary);

  for (int round = 0; round < 2; ++round) {  // the portal's fixed file name must not stand in the way
    auto picture = service.capture(m);
    ASSERT_TRUE(picture.ok()) << picture.error();
    ASSERT_EQ(picture->width, expected.width);
    ASSERT_EQ(picture->height, expected.height);
    EXPECT_TRUE(picture->pixels == expected.pixels) << "the capture differs from the picture on the screen";
  }
}

TEST_F(PortalScreen, AMissingPortalFailsWithATextNamingIt) {
  PortalScreenService service(std::chrono::milliseconds(2000), "org.freedesktop.portal.Nobody");
  auto monitors = service.monitors();
  // Listing monitors must not depend on the portal; only the capture may fail.
  ASSERT_TRUE(monitors.ok()) << monitors.error();
  auto picture = service.capture(monitors->front());
  ASSERT_FALSE(picture.ok());
  EXPECT_NE(picture.error().find("org.freedesktop.portal.Screenshot"), std::string::npos) << picture.error();
}

TEST_F(PortalScreen, AvailabilityAndRefusalFollowThePortal) {
  PortalScreenService present;
  EXPECT_TRUE(present.availability().ok()) << present.availability().error();
  auto monitors = present.monitors();
  ASSERT_TRUE(monitors.ok()) << monitors.error();
  ASSERT_TRUE(present.capture(monitors->front()).ok());
  // A successful capture leaves no refusal to report.
  EXPECT_FALSE(present.take_refusal().has_value());

  PortalScreenService missing(std::chrono::milliseconds(2000), "org.freedesktop.portal.Nobody");
  auto unavailable = missing.availability();
  ASSERT_FALSE(unavailable.ok());
  EXPECT_NE(unavailable.error().find("org.freedesktop.portal.Screenshot) bu sessiyada yo'q"), std::string::npos)
      << unavailable.error();
  auto picture = missing.capture(monitors->front());
  ASSERT_FALSE(picture.ok());
  auto refusal = missing.take_refusal();
  ASSERT_TRUE(refusal.has_value());
  // The stored refusal is the same text the failed capture returned, and taking it clears it.
  EXPECT_EQ(*refusal, picture.error());
  EXPECT_FALSE(missing.take_refusal().has_value()) << "a refusal is told once";
}

}  // namespace
}  // namespace vorlek::wayland
