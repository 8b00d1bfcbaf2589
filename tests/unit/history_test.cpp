/*
 * Checks the folder of saved pictures from four sides: listing it, deleting from it, reading
 * images back and removing old files. Each test points the settings at a folder of its own and
 * fills it with files whose modification times are set by hand, because both the listing order and
 * the age limit depend on time. Much of the care goes into what must be left alone: files outside
 * the folder, links leading out of it, and pictures that the program did not name. The last test
 * drives the folder walk with scripted reads instead of a real folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>

#include "core/settings.h"
#include "outputs/clipboard_history.h"
#include "outputs/history_access.h"
#include "outputs/history_list.h"
#include "outputs/history_retention.h"
#include "unit/fakes.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/folder_walk.h"
#include "util/png_codec.h"
#include "util/time.h"

using namespace vorlek;
using vorlek::testing::test_picture;
using vorlek::testing::TestApp;
namespace fs = std::filesystem;

namespace {
// One day in milliseconds, the unit of the file times and names used here.
constexpr uint64_t kDay = 86'400'000ull;

void use_history_folder(TestApp& t, const std::string& dir, const std::string& retention = "never") {
  // Loads first and changes two fields, so the other settings keep their values.
  Settings s = load_settings(t.app);
  s.save_dir = dir;
  s.retention = retention;
  ASSERT_TRUE(persist_settings(t.app, s).ok());
}

std::string png_bytes(uint32_t w, uint32_t h) {
  const auto png = *encode_png_rgba(test_picture(w, h));
  return std::string(png.begin(), png.end());
}

void put(const fs::path& path, const std::string& bytes, uint64_t mtime_ms) {
  ASSERT_TRUE(write_file(path, bytes).ok()) << path;
  timespec times[2];
  // Leaves the access time alone; only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(mtime_ms / 1000);
  // The remainder is turned into nanoseconds: 3,000,123 ms becomes 3000 s and 123,000,000 ns.
  // Without it the listed time would lose its last three digits.
  times[1].tv_nsec = static_cast<long>(mtime_ms % 1000) * 1000000;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string> names(const std::vector<HistoryItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.name);
  return out;
}
}  // namespace

TEST(ListHistory, TakesPngFilesOfAnyCaseNewestFirstWithHeaderSizes) {
  TestApp t;
  const fs::path dir = t.root / "hist";
  // A folder whose name ends in .png must not be listed as a picture.
  fs::create_directories(dir / "sub.png");
  fs::create_directories(dir / "nested");
  use_history_folder(t, dir.string());
  put(dir / "old.png", png_bytes(7, 5), 1'000'000);
  put(dir / "shot.PNG", png_bytes(3, 2), 3'000'123);
  put(dir / "junk.png", "not a picture", 2'000'000);
  // Only four bytes, too short to hold a size, while junk.png is long enough but has the wrong
  // content. Both are still listed, with size 0.
  put(dir / "tiny.png", "\x89PNG", 500);
  // The byte 0xff is not valid UTF-8, and names end up in JSON. The listing shows it as the
  // replacement character, in the name and in the path.
  put(dir / std::string("bad\xff.png"), png_bytes(1, 1), 400);
  // These get the newest time of all, so one that slipped through the filter would stand first in
  // the list.
  for (const char* other : {"shot.png.bak", "shot.jpeg", "png", "nested/deep.png"}) put(dir / other, "x", 9'000'000);

  const auto items = list_history(t.app);
  ASSERT_EQ(names(items), (std::vector<std::string>{"shot.PNG", "junk.png", "old.png", "tiny.png", "bad\uFFFD.png"}));
  EXPECT_EQ(items[0].path, (dir / "shot.PNG").string());
  EXPECT_EQ(items[0].ts, 3'000'123u);
  EXPECT_EQ(items[0].width, 3u);
  EXPECT_EQ(items[0].height, 2u);
  EXPECT_EQ(items[2].size, png_bytes(7, 5).size());
  for (size_t i : {1, 3}) EXPECT_EQ(items[i].width + items[i].height, 0u) << "unreadable header gives 0×0";
  EXPECT_EQ(items[4].path, (dir / "bad\uFFFD.png").string());

  // Compares the exact text, which pins the order of the keys as well as the values.
  EXPECT_EQ(history_json({items[0]}).dump(),
            R"([{"path":")" + items[0].path + R"(","name":"shot.PNG","ts":3000123,"width":3,"height":2,"size":)" +
                std::to_string(items[0].size) + "}]");
}

TEST(ListHistory, MissingFolderIsEmptyAndEqualTimesKeepTheFolderOrder) {
  TestApp t;
  use_history_folder(t, (t.root / "never-made").string());
  EXPECT_TRUE(list_history(t.app).empty());
  EXPECT_FALSE(fs::exists(t.root / "never-made")) << "listing does not create the folder";

  const fs::path dir = t.root / "same";
  fs::create_directories(dir);
  use_history_folder(t, dir.string());
  for (int i = 0; i < 6; ++i) put(dir / ("s" + std::to_string(i) + ".png"), "x", 5000);
  put(dir / "newer.png", "x", 6000);
  std::vector<std::string> folder_order{"newer.png"};
  // The expected order is read from the folder itself, since the system promises none. The six
  // files share one time, so a sort that moved equal entries would fail here; newer.png must still
  // come first.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "newer.png") folder_order.push_back(e.path().filename().string());
  EXPECT_EQ(names(list_history(t.app)), folder_order);
}

TEST(DeleteHistoryItem, RemovesOnlyPngFilesDirectlyInTheFolder) {
  TestApp t;
  const fs::path dir = t.root / "hist";
  fs::create_directories(dir / "sub");
  fs::create_directories(t.root / "elsewhere");
  use_history_folder(t, dir.string() + "/");  // a trailing separator in the setting changes nothing
  const fs::path outside = t.root / "elsewhere" / "keep.png";
  put(outside, "x", 1000);
  // A folder link and a file link, both leading outside. Each sits inside the history folder by
  // name, so comparing path text alone would not tell them apart from real entries.
  fs::create_symlink(t.root / "elsewhere", dir / "link");
  fs::create_symlink(outside, dir / "alias.png");

  struct Case {
    std::string path;
    std::string error;  // empty: removed
  };
  const std::string outside_error = "fayl saqlash papkasidan tashqarida";
  const Case cases[] = {
      {(dir / "a.png").string(), ""},
      {(dir / "b.PNG").string(), ""},
      {(dir / "." / "c.png").string(), ""},
      {(dir / "alias.png").string(), ""},  // the link itself goes, not what it points at
      {outside.string(), outside_error},
      {(dir / ".." / "elsewhere" / "keep.png").string(), outside_error},
      {(dir / "link" / "keep.png").string(), outside_error},
      {(dir / "sub" / "d.png").string(), outside_error},
      {(dir / "notes.txt").string(), outside_error},
      {dir.string(), outside_error},
      {"a.png", outside_error},
      {(dir / "gone.png").string(), "o'chirish: No such file or directory"},
  };
  for (const auto& c : cases) {
    const fs::path p(c.path);
    // Creates the file a case needs unless it should be missing, is already there, or has no
    // parent folder. symlink_status looks at the link itself, so alias.png is not overwritten
    // through its target. The bare "a.png" has an empty parent path, so nothing is written to the
    // working folder.
    if (c.path.find("gone") == std::string::npos && !fs::exists(fs::symlink_status(p)) &&
        fs::exists(p.parent_path()))
      put(p, "x", 1000);
    // Starts each case with no events, so the checks below concern this deletion alone.
    t.events.sent.clear();
    auto r = delete_history_item(t.app, c.path);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.path << ": " << r.error();
      EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << c.path;
      EXPECT_EQ(t.events.names(), std::vector<std::string>{"vorlek://history-changed"}) << c.path;
    } else {
      ASSERT_FALSE(r.ok()) << c.path;
      EXPECT_EQ(r.error(), c.error) << c.path;
      EXPECT_TRUE(t.events.sent.empty()) << c.path;
    }
  }
  // Several cases named this file directly, through `..` or through a link, and one removed a link
  // to it; it has to survive them all.
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(dir / "sub" / "d.png"));
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
}

TEST(ReadHistoryImage, ServesFolderFilesAndRefusesOthers) {
  TestApp t;
  const fs::path dir = t.root / "hist";
  fs::create_directories(dir);
  use_history_folder(t, dir.string());
  const std::string png = png_bytes(6, 4);
  put(dir / "shot.png", png, 1000);
  put(dir / "junk.png", "junk", 1000);
  // A valid picture, so a refusal can only come from where it lies, not from its content.
  put(t.root / "secret.png", png, 1000);
  fs::create_symlink(t.root / "secret.png", dir / "alias.png");

  auto image = read_history_image(t.app, (dir / "shot.png").string());
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->data_url, "data:image/png;base64," + base64_encode(std::vector<uint8_t>(png.begin(), png.end())));
  EXPECT_EQ(image->width, 6u);
  // The prefixes tell the stages apart: a file that was read but is no picture, and on the next
  // line a file that could not be read at all.
  EXPECT_EQ(read_history_image(t.app, (dir / "junk.png").string()).error().rfind("rasm o'qish: ", 0), 0u);
  EXPECT_EQ(read_history_image(t.app, (dir / "gone.png").string()).error().rfind("o'qish: ", 0), 0u);
  // alias.png can be deleted, because that removes only the link, but reading it would serve a
  // file from outside, so it is refused.
  for (const fs::path& p : {t.root / "secret.png", dir / ".." / "secret.png", dir / "alias.png"})
    EXPECT_EQ(read_history_image(t.app, p.string()).error(), "o'qish: fayl saqlash papkasidan tashqarida") << p;
}

TEST(RunRetention, RemovesOnlyFilesOlderThanTheChosenWindow) {
  struct Case {
    std::string retention;
    std::vector<std::string> left;
  };
  // Only known values remove anything: "14" and "7 " with its trailing space behave like "never"
  // instead of being read as a number of days.
  const Case cases[] = {
      {"7", {"day6", "notes.txt"}},
      {"30", {"day6", "day8", "notes.txt"}},
      {"never", {"day40", "day6", "day8", "notes.txt"}},
      {"14", {"day40", "day6", "day8", "notes.txt"}},
      {"7 ", {"day40", "day6", "day8", "notes.txt"}},
  };
  for (const auto& c : cases) {
    TestApp t;
    const fs::path dir = t.root / "hist";
    fs::create_directories(dir);
    use_history_folder(t, dir.string(), c.retention);
    const uint64_t now = now_millis();
    // File names contain the current time and differ on every run, so they are mapped back to
    // fixed labels for comparison.
    std::map<std::string, std::string> label_of;
    for (const auto& [label, age] : {std::pair{"day6", 6 * kDay}, {"day8", 8 * kDay}, {"day40", 40 * kDay}}) {
      // The name must come from this function: a file with another name is kept whatever its age,
      // as notes.txt shows.
      const fs::path path = history_file_path(dir, now - age);
      put(path, "x", now - age);
      label_of[path.filename().string()] = label;
    }
    put(dir / "notes.txt", "x", now - 40 * kDay);
    label_of["notes.txt"] = "notes.txt";
    const uint32_t removed = run_retention(t.app);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(label_of.at(e.path().filename().string()));
    // Folder order is not defined, so the labels are sorted to match the sorted lists in the
    // cases.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << c.retention;
    // Four files are put in each time: with "7" two are left, so two must have been removed.
    EXPECT_EQ(removed, 4 - c.left.size()) << c.retention;
    // One event for the whole run, however many files went, and none when nothing changed.
    EXPECT_EQ(t.events.sent.size(), removed > 0 ? 1u : 0u) << c.retention;
  }
}

TEST(RunRetention, OldPicturesOfOtherNamesStayInAFolderTheUserShares) {
  TestApp t;
  const fs::path dir = t.root / "Pictures";
  fs::create_directories(dir);
  use_history_folder(t, dir.string(), "7");
  const uint64_t old = now_millis() - 400 * kDay;
  // Near misses of the program's own naming: no digits, letters among them, another case, or extra
  // text before or after. All are far past the limit of 7 days, so only the name can save them.
  const std::vector<std::string> foreign = {
      "holiday.png",          "IMG_0001.PNG",                 "vorlek-.png",
      "vorlek-12ab.png",      "Vorlek-1700000000000.png",     "vorlek-1700000000000.PNG",
      "my-vorlek-1.png",      "vorlek-1700000000000.png.png", "vorlek-1700000000000-copy.png",
      "vorlek-123456789012345678901.png",  // more digits than 64-bit milliseconds have
  };
  for (const auto& name : foreign) put(dir / name, png_bytes(2, 2), old);
  const fs::path saved = history_file_path(dir, old);
  put(saved, png_bytes(2, 2), old);
  // A single digit is enough for a name to count as the program's own, so this file goes along
  // with the saved one, which makes two.
  put(dir / "vorlek-1.png", png_bytes(2, 2), old);

  EXPECT_EQ(run_retention(t.app), 2u);
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_FALSE(fs::exists(dir / "vorlek-1.png"));
  for (const auto& name : foreign) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST(FolderWalk, AnUnreadableEntryIsSkippedAndTheWalkGoesOn) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> reads;  // nullopt: the system reports the entry unreadable
    std::vector<std::string> visited;
  };
  // Single failures are stepped over, even several in one walk. Two in a row mean the reader is
  // not moving on, so the walk ends there and never.png is not reached; otherwise a folder that
  // keeps failing could hold it forever.
  const Case cases[] = {
      {"first entry unreadable", {std::nullopt, "a.png", "b.png"}, {"a.png", "b.png"}},
      {"one in the middle", {"a.png", std::nullopt, "b.png", std::nullopt, "c.png"}, {"a.png", "b.png", "c.png"}},
      {"no progress past it", {"a.png", std::nullopt, std::nullopt, "never.png"}, {"a.png"}},
  };
  for (const auto& c : cases) {
    size_t at = 0;
    std::vector<std::string> visited;
    walk_entries(
        [&](std::string& name) {
          if (at == c.reads.size()) return EntryRead::End;
          const auto& read = c.reads[at++];
          if (!read) return EntryRead::Unreadable;
          name = *read;
          return EntryRead::Entry;
        },
        [&](const std::string& name) { visited.push_back(name); });
    EXPECT_EQ(visited, c.visited) << c.name;
  }
}
