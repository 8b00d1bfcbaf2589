/*
 * Checks how the settings record is read, saved and shown. A load combines the JSON file in the
 * config folder with the token in the credential store; a save sends the token to the store and
 * the other keys to the file. On top of that, set_settings registers hotkeys, applies autostart,
 * creates the history folder and announces a theme change. The later tests go through the command
 * table, where the caller's window label and page decide whether the token is shown or may be
 * removed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "capture/capture_flow.h"
#include "core/commands.h"
#include "core/settings.h"
#include "hotkeys/hotkeys.h"
#include "unit/fakes.h"
#include "util/files.h"

using namespace vorlek;
using vorlek::testing::TestApp;

namespace {
// Puts raw text in place without persist_settings, so that broken JSON, unknown keys and a token
// in the file can be tried. The stream is a temporary and closes at the end of its statement, so
// the text is written out before the next load.
void write_settings(TestApp& t, const std::string& text) {
  std::filesystem::create_directories(*t.app.paths.config_dir);
  std::ofstream(*t.app.paths.config_dir / "settings.json") << text;
}
std::string read_settings_file(TestApp& t) { return *read_text_file(*t.app.paths.config_dir / "settings.json"); }
}  // namespace

TEST(Settings, DefaultRecordWithoutFile) {
  TestApp t;
  const Settings s = load_settings(t.app);
  EXPECT_EQ(s.save_dir, (t.root / "Pictures" / "Vorlek").string());
  EXPECT_EQ(s.retention, "never");
  EXPECT_EQ(s.hotkey, "Cmd+Shift+2");
  EXPECT_EQ(s.hotkey_last_region, "Cmd+Shift+1");
  EXPECT_EQ(s.theme, "dark");
  EXPECT_EQ(s.capture_mode, "fullscreen");
  EXPECT_FALSE(s.autostart);
  EXPECT_FALSE(s.quick_copy);
  EXPECT_EQ(s.server_url, "");
  EXPECT_EQ(s.server_token, "");
}

// save_dir and retention are required; other keys fall back one by one to their defaults, as theme
// does in the first row. A missing required key, a repeated key, a wrong type or bytes that are
// not UTF-8 discard the whole record, including the values that were readable.
TEST(Settings, ReadingRules) {
  struct Case {
    const char* name;
    const char* text;
    bool defaults;  // the whole default record comes back
    const char* save_dir;
    const char* theme;
  };
  const Case cases[] = {
      {"only required keys", R"({"save_dir":"/x","retention":"7"})", false, "/x", "dark"},
      {"any order, unknown key", R"({"foo":1,"theme":"light","retention":"7","save_dir":"/y"})", false, "/y",
       "light"},
      {"retention missing", R"({"save_dir":"/x","theme":"light"})", true, nullptr, nullptr},
      {"save_dir missing", R"({"retention":"7"})", true, nullptr, nullptr},
      {"repeated key", R"({"save_dir":"/x","retention":"7","theme":"light","theme":"dark"})", true, nullptr, nullptr},
      {"wrong type", R"({"save_dir":"/x","retention":"7","autostart":"yes"})", true, nullptr, nullptr},
      {"not an object", R"(["save_dir"])", true, nullptr, nullptr},
      {"invalid JSON", R"({"save_dir":"/x",)", true, nullptr, nullptr},
      {"invalid UTF-8", "{\"save_dir\":\"/\xff\",\"retention\":\"7\"}", true, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    TestApp t;
    write_settings(t, c.text);
    const Settings s = load_settings(t.app);
    if (c.defaults) {
      EXPECT_EQ(s, default_settings(t.app.paths)) << c.name;
    } else {
      EXPECT_EQ(s.save_dir, c.save_dir) << c.name;
      EXPECT_EQ(s.theme, c.theme) << c.name;
      EXPECT_EQ(s.hotkey, "Cmd+Shift+2") << c.name;
    }
  }
}

TEST(Settings, FileLayoutKeepsTokenOutAndDropsUnknownKeys) {
  TestApp t;
  write_settings(t, R"({"save_dir":"/p","retention":"never","foo":true})");
  Settings s = load_settings(t.app);
  s.server_token = "secret-token";
  s.server_url = "https://up.example";
  s.theme = "light";
  ASSERT_TRUE(persist_settings(t.app, s).ok());
  // The comparison covers the whole text: key order, two-space indent, no final newline, no token
  // and no foo.
  EXPECT_EQ(read_settings_file(t),
            "{\n  \"save_dir\": \"/p\",\n  \"retention\": \"never\",\n  \"hotkey\": \"Cmd+Shift+2\",\n"
            "  \"hotkey_last_region\": \"Cmd+Shift+1\",\n  \"autostart\": false,\n  \"theme\": \"light\",\n"
            "  \"server_url\": \"https://up.example\",\n  \"quick_copy\": false,\n  \"capture_mode\": \"fullscreen\"\n}");
  EXPECT_EQ(t.credentials.secret, "secret-token");
  EXPECT_EQ(load_settings(t.app).server_token, "secret-token");
}

TEST(Settings, TokenInOldFileMovesToStoreOnNextSave) {
  TestApp t;
  write_settings(t, R"({"save_dir":"/p","retention":"never","server_token":"old"})");
  Settings s = load_settings(t.app);
  EXPECT_EQ(s.server_token, "old");
  // Saving the loaded record unchanged is enough to move the token; the file is rewritten without
  // it.
  ASSERT_TRUE(persist_settings(t.app, s).ok());
  EXPECT_EQ(t.credentials.secret, "old");
  EXPECT_THAT(read_settings_file(t), ::testing::Not(::testing::HasSubstr("old")));
  // An empty token in a saved record removes the stored one rather than storing an empty string.
  s.server_token = "";
  ASSERT_TRUE(persist_settings(t.app, s).ok());
  EXPECT_FALSE(t.credentials.secret.has_value());
}

TEST(Settings, RefusedCredentialStoreWritesNothing) {
  TestApp t;
  t.credentials.refuse = true;
  Settings s = load_settings(t.app);
  s.server_token = "x";
  auto st = persist_settings(t.app, s);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "keyring is locked");
  // The token has to reach the store before the file is written, so a locked keyring leaves no
  // settings file behind.
  EXPECT_FALSE(std::filesystem::exists(*t.app.paths.config_dir / "settings.json"));
}

// Equality matters only for hotkeys that are not blank: two blank fields leave both actions
// without a key, so the save passes and nothing gets registered.
TEST(SetSettings, EqualHotkeysRefusedBlankAccepted) {
  TestApp t;
  Settings r = load_settings(t.app);
  r.hotkey = r.hotkey_last_region = "Ctrl+K";
  auto st = set_settings(t.app, r);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Ikkala hotkey bir xil bo'lishi mumkin emas ('Yangi region' va 'Oxirgi region')");
  EXPECT_TRUE(t.hotkeys.registered.empty());
  r.hotkey = r.hotkey_last_region = "  ";
  EXPECT_TRUE(set_settings(t.app, r).ok());
  EXPECT_TRUE(t.hotkeys.registered.empty());
}

TEST(SetSettings, ThemeOnlyChangeSavesAndAnnounces) {
  TestApp t;
  Settings r = load_settings(t.app);
  r.theme = "light";
  r.save_dir = (t.root / "hist" / "deep").string();
  ASSERT_TRUE(set_settings(t.app, r).ok());
  EXPECT_EQ(t.hotkeys.unregister_calls, 0);  // no hotkey re-registration
  EXPECT_EQ(t.events.names(), std::vector<std::string>{"vorlek://theme-changed"});
  EXPECT_TRUE(std::filesystem::is_directory(t.root / "hist" / "deep"));
  EXPECT_EQ(t.autostart.calls, std::vector<bool>{false});
  EXPECT_EQ(load_settings(t.app).theme, "light");
}

TEST(SetSettings, HeldHotkeyFailsRestoresAndSavesNothing) {
  TestApp t;
  // Marks the combination as taken, so that registering it fails. set_settings then has to
  // activate the stored pair again and leave the saved settings alone, even for the valid theme
  // change in the same request.
  t.hotkeys.held_by_others.insert("Ctrl+Alt+K");
  Settings r = load_settings(t.app);
  r.hotkey = "Ctrl+Alt+K";
  r.theme = "light";
  auto st = set_settings(t.app, r);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(),
            "«Ctrl+Alt+K» kombinatsiyasini boshqa dastur (yoki tizim) band qilib turibdi — Sozlamalar → Capture "
            "bo'limida boshqa kombinatsiya tanlang.");
  EXPECT_EQ(load_settings(t.app).theme, "dark");  // nothing saved
  EXPECT_TRUE(t.hotkeys.registered.count("Cmd+Shift+2"));  // the stored pair is active again
  EXPECT_TRUE(t.hotkeys.registered.count("Cmd+Shift+1"));
}

TEST(SetSettings, UnwritableConfigFailsWithSystemText) {
  TestApp t;
  std::filesystem::create_directories(t.root);
  // A plain file takes the place of the folder in which settings.json belongs. The hotkeys are
  // registered before the save, and a failed save does not roll them back.
  std::ofstream(t.root / "config") << "a file where the folder should be";
  Settings r = load_settings(t.app);
  r.hotkey = "Ctrl+J";
  auto st = set_settings(t.app, r);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Not a directory");
  EXPECT_TRUE(t.hotkeys.registered.count("Ctrl+J"));  // the changed hotkey stays active
}

TEST(SetSettings, CaptureModeOutsideTheThreeIsStoredUnchanged) {
  TestApp t;
  Settings r = load_settings(t.app);
  r.capture_mode = "Region";
  ASSERT_TRUE(set_settings(t.app, r).ok());
  EXPECT_EQ(load_settings(t.app).capture_mode, "Region");
}

namespace {
// Both halves have to match for the token to be shown: main with index.html and editor with
// settings.html are turned away below.
const Caller kSettingsPage{"main", "settings.html"};

// Goes through prepare and run as a window's call would, so the caller's identity takes part in
// the answer. Each call fills a new table, so nothing in it carries over from the previous caller.
nlohmann::ordered_json get_settings_as(TestApp& t, const Caller& caller) {
  CommandTable table;
  register_all_commands(table, t.app);
  auto call = table.prepare("get_settings", nlohmann::json::object(), caller);
  EXPECT_TRUE(call.ok());
  auto answer = call->run();
  EXPECT_TRUE(answer.ok());
  return *answer;
}
Status set_settings_as(TestApp& t, const Caller& caller, const Settings& s) {
  CommandTable table;
  register_all_commands(table, t.app);
  auto call = table.prepare("set_settings", {{"settings", settings_to_json(s)}}, caller);
  EXPECT_TRUE(call.ok());
  auto answer = call->run();
  if (!answer) return err(answer.error());
  return {};
}
}  // namespace

TEST(SettingsToken, OnlyTheSettingsPageIsShownTheTokenAndOnlyItAsksTheKeyring) {
  TestApp t;
  Settings s = default_settings(t.app.paths);
  s.server_token = "secret-token";
  ASSERT_TRUE(persist_settings(t.app, s).ok());
  const Caller others[] = {{"overlay-0", "overlay.html"}, {"editor", "editor.html"}, {"pin-1700000000000", "pin.html"},
                           {"main", "index.html"}, {"main", "history.html"}, {"editor", "settings.html"}, {"", ""}};
  for (const Caller& caller : others) {
    const int before = t.credentials.lookups;
    EXPECT_EQ(get_settings_as(t, caller)["server_token"], "") << caller.label << " " << caller.page;
    EXPECT_EQ(t.credentials.lookups, before) << caller.label << " " << caller.page;
  }
  EXPECT_EQ(get_settings_as(t, kSettingsPage)["server_token"], "secret-token");
  // The count is 1 for the entire test: neither the first save nor the reads by the other callers
  // asked the store.
  EXPECT_EQ(t.credentials.lookups, 1);
}

TEST(SettingsToken, ATokenLeftInAnOlderFileIsNotShownToOtherWindows) {
  TestApp t;
  // Here the token sits in the file and not in the store, so skipping the keyring lookup alone
  // would not hide it.
  write_settings(t, R"({"save_dir":"/p","retention":"never","server_token":"old"})");
  EXPECT_EQ(get_settings_as(t, Caller{"editor", "editor.html"})["server_token"], "");
  EXPECT_EQ(get_settings_as(t, kSettingsPage)["server_token"], "old");
}

TEST(SettingsToken, SavesFromCallersWithoutTheTokenKeepTheStoredOne) {
  TestApp t;
  Settings s = default_settings(t.app.paths);
  s.server_token = "secret-token";
  ASSERT_TRUE(persist_settings(t.app, s).ok());
  // Reset so that the count covers only the saves that follow.
  t.credentials.lookups = 0;

  ASSERT_TRUE(set_hotkey(t.app, "Ctrl+H").ok());
  ASSERT_TRUE(set_capture_mode(t.app, "region").ok());
  Settings from_editor = load_settings(t.app, TokenLookup::Skip);
  from_editor.theme = "light";
  ASSERT_TRUE(set_settings_as(t, Caller{"editor", "editor.html"}, from_editor).ok());

  // Checked before the next load_settings, which looks the token up and would raise the count.
  EXPECT_EQ(t.credentials.lookups, 0);
  EXPECT_EQ(t.credentials.secret, "secret-token");
  const Settings now = load_settings(t.app);
  EXPECT_EQ(now.hotkey, "Ctrl+H");
  EXPECT_EQ(now.capture_mode, "region");
  EXPECT_EQ(now.theme, "light");
  EXPECT_EQ(now.server_token, "secret-token");

  // The settings page (main window) still sets or removes it.
  Settings from_page = now;
  // An empty token from this page means removal, while the save from the editor left the stored
  // one in place.
  from_page.server_token = "";
  ASSERT_TRUE(set_settings_as(t, kSettingsPage, from_page).ok());
  EXPECT_FALSE(t.credentials.secret.has_value());
}

// If both places hold a token the store wins: newer stays and old is dropped from the file. With
// an empty store, old moves in. In both runs the file ends without a token.
TEST(SettingsToken, ASaveWithoutTheTokenStillMovesAnOlderFilesTokenIntoTheStore) {
  for (const bool store_holds_one : {false, true}) {
    TestApp t;
    if (store_holds_one) t.credentials.secret = "newer";
    write_settings(t, R"({"save_dir":"/p","retention":"never","server_token":"old"})");
    ASSERT_TRUE(set_capture_mode(t.app, "window").ok());
    EXPECT_THAT(read_settings_file(t), ::testing::Not(::testing::HasSubstr("old")));
    EXPECT_EQ(t.credentials.secret, store_holds_one ? "newer" : "old");
  }
}
