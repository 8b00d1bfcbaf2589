/*
 * Checks copying a picture, saving to history and opening the editor, using real files below
 * t.root and recorded clipboard, window and event effects. Pictures arrive as plain base64:
 * copying needs them to be a readable PNG, while saving writes whatever bytes they decode to.
 * Errors are compared in full or by prefix, which tells the failing stage.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/settings.h"
#include "outputs/clipboard_history.h"
#include "outputs/editor_window.h"
#include "unit/fakes.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/png_codec.h"

using namespace vorlek;
using vorlek::testing::test_picture;
using vorlek::testing::TestApp;

namespace {
std::string png_b64(uint32_t w, uint32_t h) { return base64_encode(*encode_png_rgba(test_picture(w, h))); }
void history_in(TestApp& t, const std::filesystem::path& dir) {
  Settings s = load_settings(t.app);
  s.save_dir = dir.string();
  ASSERT_TRUE(persist_settings(t.app, s).ok());
}
}  // namespace

TEST(CopyPng, OffersTheSentBytesAndReportsBadInput) {
  TestApp t;
  const std::string b64 = png_b64(7, 5);
  ASSERT_TRUE(copy_png(t.app, b64).ok());
  EXPECT_EQ(t.clipboard.width, 7u);
  EXPECT_EQ(base64_encode(t.clipboard.png), b64);  // served as sent, never re-encoded

  // The colon at offset 4 stops base64 decoding, so the bare decoder error comes back. Empty text
  // and hi! decode well and fail only when read as a picture, hence the other prefix.
  EXPECT_EQ(copy_png(t.app, "data:image/png;base64," + b64).error(), "Invalid symbol 58, offset 4.");
  EXPECT_EQ(copy_png(t.app, "").error().rfind("rasm o'qish: ", 0), 0u);
  EXPECT_EQ(copy_png(t.app, base64_encode(std::vector<uint8_t>{'h', 'i', '!'})).error().rfind("rasm o'qish: ", 0), 0u);
  EXPECT_EQ(t.clipboard.sets, 1) << "a failed copy leaves the clipboard alone";
}

TEST(SaveToHistory, WritesBytesUnchangedCreatesFolderAndNeverOverwrites) {
  TestApp t;
  history_in(t, t.root / "a" / "b");
  const std::string not_a_picture = base64_encode(std::vector<uint8_t>{'x', 'y', 'z'});
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {  // same millisecond more than likely
    auto path = save_to_history(t.app, not_a_picture);
    ASSERT_TRUE(path.ok()) << path.error();
    paths.push_back(*path);
    EXPECT_EQ(*read_file_bytes(*path), (std::vector<uint8_t>{'x', 'y', 'z'}));
  }
  // Saves that fall in the same millisecond must still get different names.
  EXPECT_NE(paths[0], paths[1]);
  EXPECT_NE(paths[1], paths[2]);
  EXPECT_EQ(std::filesystem::path(paths[0]).filename().string().rfind("vorlek-", 0), 0u);
  EXPECT_EQ(t.events.names(), std::vector<std::string>(3, "vorlek://history-changed"));

  // Empty text is valid base64 for no bytes, so it yields an empty file, not an error.
  auto empty = save_to_history(t.app, "");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(std::filesystem::file_size(*empty), 0u);
  EXPECT_EQ(save_to_history(t.app, "TWE").error(), "Invalid padding");
}

TEST(SaveToHistory, FolderThatIsAFileFails) {
  TestApp t;
  std::ofstream(t.root / "plain") << "x";
  // The history folder is an ordinary file here, so creating the folder fails and no change may be
  // announced.
  history_in(t, t.root / "plain");
  auto r = save_to_history(t.app, png_b64(1, 1));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("papka yaratish (" + (t.root / "plain").string() + "): ", 0), 0u) << r.error();
  EXPECT_TRUE(t.events.sent.empty());
}

TEST(EditorWindow, OpenReuseAndLoad) {
  TestApp t;
  EXPECT_EQ(get_editor_image(t.app).error(), "muharrir rasmi o'rnatilmagan");
  const auto file = t.root / "shot.png";
  const auto png = *encode_png_rgba(test_picture(9, 4));
  ASSERT_TRUE(write_file(file, std::string(png.begin(), png.end())).ok());

  ASSERT_TRUE(open_editor_window(t.app, file.string()).ok());
  EXPECT_EQ(t.shell.windows["editor"].props.title, "Vorlek — Muharrir");
  auto image = get_editor_image(t.app);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image->width, 9u);
  EXPECT_EQ(image->data_url, "data:image/png;base64," + base64_encode(png));

  // Opening does not check the file: it stores the path, asks the existing window to reload, and
  // the missing file shows up only in get_editor_image.
  ASSERT_TRUE(open_editor_window(t.app, (t.root / "gone.png").string()).ok());  // existing window reused
  EXPECT_EQ(t.events.sent.back().target, "editor");
  EXPECT_EQ(t.events.sent.back().name, "vorlek://editor-reload");
  EXPECT_EQ(get_editor_image(t.app).error().rfind("o'qish: ", 0), 0u);

  ASSERT_TRUE(write_file(t.root / "empty.png", "").ok());
  ASSERT_TRUE(open_editor_window(t.app, (t.root / "empty.png").string()).ok());
  // The empty file can be read but is no picture, so the prefix differs from that of the missing
  // file.
  EXPECT_EQ(get_editor_image(t.app).error().rfind("rasm o'qish: ", 0), 0u);

  // Without the existing window a new one has to be created, which the fake then refuses.
  t.shell.windows.clear();
  t.shell.refuse_create.insert("editor");
  EXPECT_EQ(open_editor_window(t.app, file.string()).error().rfind("muharrir oyna: ", 0), 0u);
  EXPECT_EQ(t.app.editor_store.get(), file.string()) << "the path is stored even when the window fails";
}
