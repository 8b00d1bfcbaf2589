/*
 * Drives the capture functions against a TestApp with scripted screen results and checks the
 * windows, log lines, waits, events and stored state they leave behind. Most tests save settings,
 * set the monitors and a fallback picture, and then trigger a capture. A region capture leaves one
 * record per overlay in capture_store under labels such as overlay-0, and the same label is passed
 * to get_overlay_state and finish_capture. Windows hidden on the way are noted in
 * hidden_for_capture so that ending the capture can bring them back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture/capture_flow.h"
#include "capture/last_region_capture.h"
#include "capture/own_windows.h"
#include "core/last_region.h"
#include "core/settings.h"
#include "unit/fakes.h"
#include "util/files.h"
#include "util/png_codec.h"

using namespace vorlek;
using vorlek::testing::test_picture;
using vorlek::testing::TestApp;
using ::testing::ElementsAre;

namespace {
// pwidth and pheight get the same values as width and height, and y keeps its default, so monitors
// differ in place only along x.
MonitorInfo monitor(int32_t x, uint32_t w, uint32_t h, bool primary = false) {
  MonitorInfo m;
  m.x = x;
  m.width = w;
  m.height = h;
  m.pwidth = w;
  m.pheight = h;
  m.primary = primary;
  return m;
}

// Loads before changing, so the other settings survive the save. save_dir points below t.root,
// which keeps saved pictures inside the test's own folder. A failed ASSERT here leaves only this
// helper, not the calling test.
void use_settings(TestApp& t, const std::string& mode, bool quick_copy) {
  Settings s = load_settings(t.app);
  s.capture_mode = mode;
  s.quick_copy = quick_copy;
  s.save_dir = (t.root / "history").string();
  ASSERT_TRUE(persist_settings(t.app, s).ok());
}
}  // namespace

// The picture is flat at 100, and byte 64 * 200 * 4 + 1 = 51201 is the green value of row 64,
// column 0. Raised to 106 the spread is 6 and still blank; at 107 it is 7 and real. Row 64 has to
// be a sampled row too, or the last case would look blank.
TEST(BlankTest, SpreadOfSixIsBlankSevenIsReal) {
  for (int spread : {0, 6, 7}) {
    RgbaImage img = test_picture(200, 100, true, 100);
    // One sampled pixel (column 0 is always sampled) carries the spread in the green channel.
    img.pixels[(size_t(64) * 200) * 4 + 1] = static_cast<uint8_t>(100 + spread);
    EXPECT_EQ(is_blank(img), spread <= 6) << spread;
  }
  // A picture without pixels counts as blank, so callers need no separate check for it.
  EXPECT_TRUE(is_blank(RgbaImage{}));
  RgbaImage alpha_only = test_picture(10, 10, true);
  alpha_only.pixels[3] = 0;  // alpha is not looked at
  EXPECT_TRUE(is_blank(alpha_only));
}

TEST(CaptureRetry, FailuresThenARealPicture) {
  TestApp t;
  // Scripted results are used up first and the fallback comes after them, so attempts 1 to 3 fail
  // and attempt 4 gets the picture.
  t.screen.script = {err("no shm"), err("no shm"), err("no shm")};
  t.screen.fallback = test_picture(64, 64);
  auto pic = capture_monitor_with_retry(t.app, monitor(0, 64, 64), 2);
  ASSERT_TRUE(pic.ok());
  EXPECT_THAT(t.log, ElementsAre("capture (monitor 2): xato 'no shm', retry 1/4", "capture (monitor 2): xato 'no shm', retry 2/4",
                                 "capture (monitor 2): xato 'no shm', retry 3/4",
                                 "capture (monitor 2): 4-urinishda haqiqiy kadr olindi"));
  // One wait follows each failed attempt, and none follows the success.
  EXPECT_THAT(t.sleeps, ElementsAre(90, 90, 90));
}

TEST(CaptureRetry, EndsWithTheRightError) {
  struct Case {
    std::vector<bool> blank_then_errors;  // true = blank picture, false = service error
    std::string expected_prefix;
  };
  const std::string blank = "capture blank (DXGI/WGC/GPU) — monitor 0 4 urinishda ham yakrang/bo'sh kadr qaytardi.";
  // A blank picture decides the message even when later attempts fail otherwise: the third row
  // ends in three service errors and still reports blank. The service error is expected in the row
  // where no attempt returned a picture.
  const Case cases[] = {
      {{true, true, true, true}, blank},
      {{false, false, false, false}, "capture (monitor 0): boom — macOS'da Screen Recording ruxsati kerak"},
      {{true, false, false, false}, blank},  // a failure on attempt 4 after a blank attempt
  };
  for (const auto& c : cases) {
    TestApp t;
    for (bool is_blank_picture : c.blank_then_errors) {
      if (is_blank_picture)
        t.screen.script.push_back(test_picture(32, 32, true));
      else
        t.screen.script.push_back(err("boom"));
    }
    auto pic = capture_monitor_with_retry(t.app, monitor(0, 32, 32), 0);
    ASSERT_FALSE(pic.ok());
    // rfind with position 0 can match only at the start, so it returns 0 for a matching prefix and
    // npos otherwise. The other prefix checks here work the same way.
    EXPECT_EQ(pic.error().rfind(c.expected_prefix, 0), 0u) << pic.error();
    EXPECT_EQ(t.screen.captures, 4);
    // Four attempts have three gaps between them; there is no wait after the last one.
    EXPECT_EQ(t.sleeps.size(), 3u);
  }
}

TEST(MonitorIndex, FromLabel) {
  // One leading plus is accepted, two are not. A missing number, stray characters, another prefix
  // or a value too large for size_t all give 0, which is also the index of the first monitor, so
  // the result alone does not reveal a bad label.
  const std::pair<const char*, size_t> cases[] = {{"overlay-2", 2}, {"overlay-+3", 3}, {"overlay-", 0},
                                                  {"overlay-x1", 0}, {"overlay-1a", 0}, {"editor-4", 0},
                                                  {"overlay-99999999999999999999999", 0}, {"overlay-++1", 0}};
  for (const auto& [label, index] : cases) EXPECT_EQ(monitor_index_from_label(label), index) << label;
}

TEST(DoCapture, RegionModeOpensOneOverlayPerMonitorAndRemembersHiddenWindows) {
  TestApp t;
  use_settings(t, "region", false);
  t.shell.windows["main"] = {WindowSpec{}, true};
  t.shell.windows["pin-1"] = {WindowSpec{}, true};
  t.screen.mons = {monitor(0, 64, 48, true), monitor(64, 32, 32)};
  t.screen.fallback = test_picture(64, 48);
  ASSERT_TRUE(do_capture(t.app, false).ok());
  // Both waits belong to the capture as a whole, not to each monitor. No 90 appears among them,
  // because both pictures succeeded at the first attempt.
  EXPECT_THAT(t.sleeps, ElementsAre(140, 160));
  // Only main was hidden, so only main is listed; the pin stays on screen during the capture.
  EXPECT_THAT(t.app.hidden_for_capture.get(), ElementsAre("main"));
  EXPECT_TRUE(t.shell.windows.count("overlay-0") && t.shell.windows.count("overlay-1"));
  EXPECT_TRUE(t.shell.windows["pin-1"].visible);
  auto state = get_overlay_state(t.app, "overlay-1");
  ASSERT_TRUE(state.ok());
  // 64 is the x of the second monitor, which shows that overlay-1 got the record of its own
  // monitor.
  EXPECT_EQ((*state)["mon_x"], 64);
  EXPECT_EQ((*state)["force_select"], false);
  EXPECT_EQ((*state)["auto_commit"], false);
  // iVBOR is how the PNG signature begins in base64, so the prefix confirms the picture format
  // without decoding it.
  EXPECT_EQ((*state)["img_data_url"].get<std::string>().rfind("data:image/png;base64,iVBOR", 0), 0u);
  EXPECT_FALSE(get_overlay_state(t.app, "overlay-2").ok());
  EXPECT_EQ(get_overlay_state(t.app, "overlay-2").error(), "holat topilmadi");

  // Cancelling closes the overlays, shows the windows noted as hidden and sends a single event.
  cancel_capture(t.app);
  EXPECT_FALSE(t.shell.windows.count("overlay-0"));
  EXPECT_TRUE(t.shell.windows["main"].visible);
  EXPECT_THAT(t.events.names(), ElementsAre("vorlek://cancelled"));
}

TEST(DoCapture, FullscreenModeOpensTheEditorOnThePrimaryPicture) {
  TestApp t;
  use_settings(t, "fullscreen", false);
  // The primary monitor is deliberately second in the list, so picking the first entry would give
  // a different file name below.
  t.screen.mons = {monitor(0, 32, 32), monitor(32, 32, 32, true)};
  t.screen.fallback = test_picture(32, 32);
  ASSERT_TRUE(do_capture(t.app, false).ok());
  EXPECT_TRUE(t.shell.windows.count("editor"));
  EXPECT_FALSE(t.shell.windows.count("overlay-0"));
  // The 1 in the file name is the primary monitor's place in mons.
  EXPECT_EQ(t.app.editor_store.get(), (t.root / "cache" / "vorlek-cap-1.png").string());
  EXPECT_TRUE(t.app.capture_store.get().empty());
  // The new-region hotkey forces a selection even in fullscreen mode.
  ASSERT_TRUE(do_capture(t.app, true).ok());
  EXPECT_TRUE(t.shell.windows.count("overlay-0"));
  EXPECT_EQ(t.app.capture_store.get().at("overlay-0").force_select, true);
}

TEST(DoCapture, AModeAskedForOverridesTheSettingForThatCaptureOnly) {
  TestApp t;
  use_settings(t, "region", false);
  t.screen.mons = {monitor(0, 32, 32, true)};
  t.screen.fallback = test_picture(32, 32);
  // The third argument replaces the saved mode for this call: the setting says region, yet the
  // editor opens and no overlay does.
  ASSERT_TRUE(do_capture(t.app, false, "fullscreen").ok());
  EXPECT_TRUE(t.shell.windows.count("editor"));
  EXPECT_FALSE(t.shell.windows.count("overlay-0"));

  ASSERT_TRUE(do_capture(t.app, false, "window").ok());
  auto state = get_overlay_state(t.app, "overlay-0");
  ASSERT_TRUE(state.ok());
  EXPECT_EQ((*state)["capture_mode"], "window");
  EXPECT_EQ(load_settings(t.app).capture_mode, "region");
  // The overlay's first frame already shows window picking.
  EXPECT_TRUE(t.shell.windows["overlay-0"].props.picks_windows);

  // With no mode asked for, the new overlay-0 must not inherit window picking from the capture
  // before it, so both the state and the window properties are read again.
  ASSERT_TRUE(do_capture(t.app, false).ok());
  state = get_overlay_state(t.app, "overlay-0");
  ASSERT_TRUE(state.ok());
  EXPECT_FALSE(state->contains("capture_mode"));  // the page follows the setting
  EXPECT_FALSE(t.shell.windows["overlay-0"].props.picks_windows);

  ASSERT_TRUE(do_capture(t.app, true, "window").ok());  // a forced selection picks no window
  EXPECT_FALSE(t.shell.windows["overlay-0"].props.picks_windows);
}

TEST(DoCapture, BlankScreenEndsWithOneLogLineAndNothingOpens) {
  TestApp t;
  use_settings(t, "region", false);
  t.screen.mons = {monitor(0, 32, 32)};
  t.screen.fallback = test_picture(32, 32, true);
  // The result is ok although no picture was taken: a blank screen is reported through the log,
  // not to the caller. Only the last log line is checked, whatever came before it.
  ASSERT_TRUE(do_capture(t.app, true).ok());
  ASSERT_FALSE(t.log.empty());
  EXPECT_EQ(t.log.back().rfind("capture (core) xato: capture blank (DXGI/WGC/GPU) — monitor 0 4 urinishda", 0), 0u);
  EXPECT_FALSE(t.shell.windows.count("overlay-0"));
}

TEST(DoCapture, ADesktopWithoutItsScreenshotServiceBringsTheMainWindowWithTheReason) {
  TestApp t;
  use_settings(t, "region", false);
  t.shell.windows["main"] = {WindowSpec{}, false};
  t.shell.windows["pin-1"] = {WindowSpec{}, true};
  t.screen.mons = {monitor(0, 32, 32)};
  t.screen.missing = "portal yo'q";
  // Unlike a blank screen, a missing service makes do_capture itself fail. This is found before
  // anything is hidden or captured, hence the visible pin, the empty hidden list and the zero
  // captures below.
  auto st = do_capture(t.app, true);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "portal yo'q");
  // main started hidden, so it is shown on purpose here, to give the reason a place to appear.
  EXPECT_TRUE(t.shell.windows["main"].visible);
  EXPECT_TRUE(t.shell.windows["pin-1"].visible) << "nothing is hidden for a capture that cannot start";
  EXPECT_TRUE(t.app.hidden_for_capture.get().empty());
  EXPECT_EQ(t.screen.captures, 0);
  ASSERT_EQ(t.events.sent.size(), 1u);
  EXPECT_EQ(t.events.sent[0].name, "vorlek://capture-failed");
  EXPECT_NE(t.events.sent[0].payload.find("portal yo'q"), std::string::npos);
}

TEST(DoCapture, ARefusedPictureBringsTheMainWindowBackWithTheReasonOtherFailuresStayInTheLog) {
  TestApp t;
  use_settings(t, "region", false);
  t.shell.windows["main"] = {WindowSpec{}, true};
  t.screen.mons = {monitor(0, 32, 32)};
  // A leftover refusal from before this capture. The event must carry the text set in refuse_with
  // instead, so old text must not leak into a new failure.
  t.screen.refusal = "an earlier capture's refusal";
  t.screen.refuse_with = "portal rad etdi";
  ASSERT_TRUE(do_capture(t.app, true).ok());
  // A refusal goes through the same four attempts as other failures before main comes back.
  EXPECT_EQ(t.screen.captures, 4);
  EXPECT_TRUE(t.shell.windows["main"].visible);
  EXPECT_FALSE(t.shell.windows.count("overlay-0"));
  ASSERT_EQ(t.events.sent.size(), 1u);
  EXPECT_EQ(t.events.sent[0].name, "vorlek://capture-failed");
  EXPECT_NE(t.events.sent[0].payload.find("portal rad etdi"), std::string::npos);

  // A blank screen is no refusal: the main window stays hidden and no page hears of it.
  t.events.sent.clear();
  t.screen.refuse_with.clear();
  t.screen.fallback = test_picture(32, 32, true);
  // main is visible again after the first half, so this capture hides it once more, and the
  // failure leaves it that way.
  ASSERT_TRUE(do_capture(t.app, true).ok());
  EXPECT_FALSE(t.shell.windows["main"].visible);
  EXPECT_TRUE(t.events.sent.empty());
}

TEST(OwnWindows, ListFiltersAndOrder) {
  TestApp t;
  auto w = [](int64_t pid, uint32_t width, uint32_t height, int32_t z, std::string app, bool minimized = false) {
    ListedWindow l;
    l.pid = pid;
    l.width = width;
    l.height = height;
    l.z = z;
    l.app = std::move(app);
    l.title = "t" + std::to_string(z);
    l.minimized = minimized;
    return l;
  };
  // It has no size set, and its z of 50 would put it first in the list if it were not dropped.
  ListedWindow unknown_size;
  unknown_size.z = 50;
  // The process id passed below is 1, which drops Mine. 48 by 48 is just large enough and a width
  // of 47 is not. Dock goes but Docker stays, so that name is matched whole, and VORLEK goes even
  // in capitals. The rest is ordered by falling z: Docker and Same z share 5 and keep their listed
  // order, then comes Editor with 1.
  t.window_list.answer = std::vector<ListedWindow>{
      w(7, 48, 48, 1, "Editor"),  w(7, 47, 300, 9, "Narrow"), w(1, 400, 400, 8, "Mine"),
      w(7, 100, 100, 5, "Dock"),  w(7, 100, 100, 5, "Docker"), w(7, 100, 100, 3, "VORLEK"),
      w(7, 100, 100, 9, "Min", true), w(7, 100, 100, 5, "Same z"), unknown_size};
  auto list = list_capture_windows(t.app, 1);
  ASSERT_TRUE(list.ok());
  std::vector<std::string> apps;
  for (const auto& r : *list) apps.push_back(r.app);
  EXPECT_THAT(apps, ElementsAre("Docker", "Same z", "Editor"));
  t.window_list.answer = err("no X");
  EXPECT_EQ(list_capture_windows(t.app, 1).error(), "oyna ro'yxati: no X");
}

TEST(FinishCapture, ClampsCropsCopiesAndRemembers) {
  TestApp t;
  use_settings(t, "region", false);
  t.screen.mons = {monitor(0, 40, 30)};
  t.screen.fallback = test_picture(40, 30);
  ASSERT_TRUE(do_capture(t.app, true).ok());

  // A zero width is refused, but the overlay is closed all the same, so an empty selection ends
  // the selecting too.
  auto empty = finish_capture(t.app, "overlay-0", 1, 1, 0, 5);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "bo'sh tanlov");
  EXPECT_FALSE(t.shell.windows.count("overlay-0"));

  // The stored picture outlives the closed overlay, so the same label still works. In the 40 by 30
  // picture x is clamped from 100 to 39, leaving 1 of 5 columns, and from y = 10 only 20 of the 50
  // rows remain.
  auto path = finish_capture(t.app, "overlay-0", 100, 10, 5, 50);  // x beyond the picture
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(t.clipboard.width, 1u);  // only the last column
  EXPECT_EQ(t.clipboard.height, 20u);
  // The clamped rectangle is remembered, not the one asked for, along with the picture size that a
  // later last-region capture is checked against.
  EXPECT_EQ(get_last_region(t.app), (LastRegion{"overlay-0", 39, 10, 1, 20, 40, 30}));
  EXPECT_EQ(t.events.sent.back().name, "vorlek://captured");
  EXPECT_FALSE(finish_capture(t.app, "overlay-5", 0, 0, 1, 1).ok());
}

TEST(SetCaptureMode, OnlyTheThreeModes) {
  TestApp t;
  // Mode names are case-sensitive, and a refused one must not even create the settings file.
  EXPECT_EQ(set_capture_mode(t.app, "Region").error(), "noma'lum rejim: Region");
  EXPECT_FALSE(std::filesystem::exists(settings_path(t.app)));
  ASSERT_TRUE(set_capture_mode(t.app, "window").ok());
  EXPECT_EQ(load_settings(t.app).capture_mode, "window");
}

TEST(LastRegionCapture, FallbacksInOrder) {
  struct Case {
    std::optional<LastRegion> stored;
    uint32_t picture_w, picture_h;
    const char* text;
  };
  // In order: nothing stored; a zero width, treated as nothing stored; overlay-2 when only monitor
  // 0 exists; a region remembered at 80 by 60 while the picture is now 40 by 30; and x = 40, one
  // past the last column, 39. The last two share a message because both mean that the region no
  // longer fits.
  const Case cases[] = {
      {std::nullopt, 40, 30, "Hali eslab qolingan region yo'q — yangidan tanlang."},
      {LastRegion{"overlay-0", 0, 0, 0, 5, 40, 30}, 40, 30, "Hali eslab qolingan region yo'q — yangidan tanlang."},
      {LastRegion{"overlay-2", 0, 0, 5, 5, 40, 30}, 40, 30,
       "Oxirgi region monitori topilmadi (o'chirilgan/almashgan) — yangidan tanlang."},
      {LastRegion{"overlay-0", 0, 0, 5, 5, 80, 60}, 40, 30,
       "Ekran/monitor o'lchami o'zgargan — oxirgi region endi mos kelmaydi, yangidan tanlang."},
      {LastRegion{"overlay-0", 40, 0, 5, 5, 40, 30}, 40, 30,
       "Ekran/monitor o'lchami o'zgargan — oxirgi region endi mos kelmaydi, yangidan tanlang."},
  };
  for (const auto& c : cases) {
    TestApp t;
    // Quick copy is on, yet each fallback must still open an overlay instead of copying something.
    use_settings(t, "region", true);
    t.screen.mons = {monitor(0, c.picture_w, c.picture_h)};
    t.screen.fallback = test_picture(c.picture_w, c.picture_h);
    if (c.stored) {
      ASSERT_TRUE(set_last_region(t.app, *c.stored).ok());
    }
    ASSERT_TRUE(do_capture_last_region(t.app).ok());
    ASSERT_FALSE(t.events.sent.empty());
    EXPECT_EQ(t.events.sent.front().name, "vorlek://last-region-fallback");
    // The payload is JSON, so the expected text goes through dump() to gain the same quotes and
    // escapes.
    EXPECT_EQ(t.events.sent.front().payload, nlohmann::json(c.text).dump());
    EXPECT_TRUE(t.shell.windows.count("overlay-0")) << "a forced-selection capture follows";
    EXPECT_TRUE(t.app.capture_store.get().at("overlay-0").force_select);
  }
}

TEST(LastRegionCapture, QuickPathCopiesSavesAndAnnouncesInOrder) {
  TestApp t;
  use_settings(t, "region", true);
  t.screen.mons = {monitor(0, 40, 30)};
  t.screen.fallback = test_picture(40, 30);
  // x = 30 plus a width of 20 ends at 50 in a picture 40 wide, so 10 columns are left. A start
  // inside the picture is clamped, while a start outside it leads to the fallback.
  ASSERT_TRUE(set_last_region(t.app, LastRegion{"overlay-0", 30, 5, 20, 10, 40, 30}).ok());  // reaches past the edge
  ASSERT_TRUE(do_capture_last_region(t.app).ok());
  EXPECT_EQ(t.clipboard.width, 10u);
  EXPECT_EQ(t.clipboard.height, 10u);
  std::vector<std::string> names = t.events.names();
  // History is announced before the capture itself, so a page that hears of the capture can
  // already find the saved file.
  EXPECT_THAT(names, ElementsAre("vorlek://history-changed", "vorlek://captured"));
  const auto cached = *read_file_bytes(t.root / "cache" / "vorlek-last-region.png");
  std::vector<std::filesystem::path> saved;
  for (auto& e : std::filesystem::directory_iterator(t.root / "history")) saved.push_back(e.path());
  ASSERT_EQ(saved.size(), 1u);
  // The history file must be byte for byte the cached PNG.
  EXPECT_EQ(*read_file_bytes(saved[0]), cached);
  EXPECT_TRUE(t.shell.windows.empty()) << "no overlay on the quick path";
}

TEST(LastRegionCapture, OverlayPathOpensOneAutoCommitOverlay) {
  TestApp t;
  // Quick copy off is what sends the remembered region through an overlay.
  use_settings(t, "region", false);
  t.screen.mons = {monitor(0, 40, 30), monitor(40, 40, 30)};
  t.screen.fallback = test_picture(40, 30);
  ASSERT_TRUE(set_last_region(t.app, LastRegion{"overlay-1", 3, 4, 5, 6, 40, 30}).ok());
  ASSERT_TRUE(do_capture_last_region(t.app).ok());
  EXPECT_EQ(t.shell.labels(), std::vector<std::string>{"overlay-1"});
  const auto record = t.app.capture_store.get().at("overlay-1");
  EXPECT_TRUE(record.auto_commit);
  EXPECT_FALSE(record.force_select);
  // Only the remembered monitor is captured, although two are present.
  EXPECT_EQ(t.screen.captures, 1);
}

TEST(OwnWindows, EveryWindowHiddenByAnUnfinishedCaptureComesBack) {
  // A second capture started before the first one ended, and a last-region capture that falls
  // back to a selection, both find the main window already hidden.
  const std::function<void(TestApp&)> triggers[] = {
      [](TestApp& t) {
        std::vector<std::function<void()>> pending;
        // Holding the work back lets both captures start before either takes a picture. The second
        // finds main already hidden; if it replaced the list with its own empty one, nothing would
        // bring main back.
        t.app.spawn = [&pending](std::function<void()> work) { pending.push_back(std::move(work)); };
        ASSERT_TRUE(do_capture(t.app, false).ok());
        ASSERT_TRUE(do_capture(t.app, false).ok());
        for (auto& work : pending) work();
      },
      [](TestApp& t) {
        // overlay-3 names a monitor that is not there, so this capture falls back to a selection.
        ASSERT_TRUE(set_last_region(t.app, LastRegion{"overlay-3", 0, 0, 5, 5, 40, 30}).ok());
        ASSERT_TRUE(do_capture_last_region(t.app).ok());
      },
  };
  for (const auto& trigger : triggers) {
    TestApp t;
    use_settings(t, "region", false);
    t.shell.windows["main"] = {WindowSpec{}, true};
    t.screen.mons = {monitor(0, 40, 30, true)};
    t.screen.fallback = test_picture(40, 30);
    trigger(t);
    EXPECT_FALSE(t.shell.windows["main"].visible);
    // A single cancel must be enough, however many captures were started.
    cancel_capture(t.app);
    EXPECT_TRUE(t.shell.windows["main"].visible);
  }
}
