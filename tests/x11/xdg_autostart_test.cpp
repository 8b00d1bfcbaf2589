/*
 * Enables and disables autostart in a temporary config folder and checks the desktop entry that
 * this writes and removes.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>

#include "platform/linux/freedesktop/xdg_autostart.h"
#include "util/files.h"

TEST(XdgAutostart, EnableWritesAnEntryForThisExecutableDisableRemovesIt) {
  // GLib fills in the XXXXXX, creates the folder and hands over the string, which is freed once
  // copied.
  char* dir = g_dir_make_tmp("autostart-XXXXXX", nullptr);
  const std::string config = dir;
  g_free(dir);
  vorlek::linux_platform::XdgAutostart autostart(config);
  const auto entry = autostart.entry_path();
  EXPECT_EQ(entry, std::filesystem::path(config) / "autostart" / "uz.vorlek.Vorlek.desktop");

  ASSERT_TRUE(autostart.enable().ok());
  const auto text = *vorlek::read_text_file(entry);
  // The link leads to the running test binary, the path that Exec must hold in quotes.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=Vorlek\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=\"" + exe + "\"\n"), std::string::npos) << text;
  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(autostart.disable().ok()) << "disabling twice is fine";

  std::filesystem::remove_all(config);
}
