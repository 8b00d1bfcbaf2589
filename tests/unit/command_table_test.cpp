/*
 * Runs the table of named commands the way a caller would: JSON arguments go through prepare,
 * which checks them and yields a call, and only run carries the command out. The tests register
 * the full command set against an application built on fakes, then look at the returned errors and
 * answers and at what the fakes recorded. This separates a call refused during preparation from
 * one that had an effect.
 */
#include <gtest/gtest.h>

#include "core/commands.h"
#include "unit/fakes.h"

using namespace vorlek;
using vorlek::testing::TestApp;

namespace {
// Parses the arguments from text, so cases can be written as raw JSON. Malformed text throws from
// the parser and never reaches the table. The caller is fixed to the label "main".
Result<PreparedCall> prepare(CommandTable& t, const std::string& name, const char* args) {
  return t.prepare(name, nlohmann::json::parse(args), Caller{"main"});
}
}  // namespace

TEST(CommandTable, EveryCommandOfTheProgramIsRegistered) {
  TestApp app;
  CommandTable t;
  register_all_commands(t, app.app);
  // Checks presence only: a listed command that is not registered fails here, while a registered
  // command absent from this list goes unnoticed.
  for (const char* name :
       {"get_settings", "set_settings", "set_hotkey", "set_hotkey_last_region", "suspend_hotkeys", "resume_hotkeys",
        "get_hotkey_status", "show_main", "resize_main", "relaunch_app", "screen_capture_status",
        "request_screen_capture", "capture_now", "debug_trigger_new_region_capture",
        "debug_trigger_last_region_capture", "set_capture_mode", "get_overlay_state", "cancel_capture",
        "close_overlay", "close_other_overlays", "dismiss_to_background", "finish_capture", "copy_capture_region",
        "list_capture_windows",
        "get_last_region", "set_last_region", "copy_png", "save_to_history", "run_retention", "open_editor_window",
        "get_editor_image", "list_history", "read_image", "delete_history_item", "upload_image", "ocr_region", "pin_image",
        "get_pin_image", "close_pin"})
    EXPECT_TRUE(t.has(name)) << name;
}

TEST(CommandTable, ArgumentErrorsNameCommandAndKeyAndRunNothing) {
  TestApp app;
  CommandTable t;
  register_all_commands(t, app.app);
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  // Errors are compared as whole strings, so wording, argument name and command name are all
  // pinned. The `x` cases probe an unsigned 32-bit range: -1 is below it, 2.5 is not whole, and
  // 4294967296 is one more than the largest accepted value, 4294967295. Quoted numbers such as
  // "860" are not converted. Errors inside a nested object name the inner field but are reported
  // against the outer argument.
  const Case cases[] = {
      {"no_such_command", "{}", "noma'lum buyruq: no_such_command"},
      {"finish_capture", R"({"label":"overlay-0","x":-1,"y":0,"width":1,"height":1})",
       "noto'g'ri argument `x` (`finish_capture` buyrug'i): 0 dan 4294967295 gacha butun son kutilgan"},
      {"finish_capture", R"({"label":"overlay-0","x":2.5,"y":0,"width":1,"height":1})",
       "noto'g'ri argument `x` (`finish_capture` buyrug'i): 0 dan 4294967295 gacha butun son kutilgan"},
      {"finish_capture", R"({"label":"overlay-0","x":4294967296,"y":0,"width":1,"height":1})",
       "noto'g'ri argument `x` (`finish_capture` buyrug'i): 0 dan 4294967295 gacha butun son kutilgan"},
      {"finish_capture", R"({"label":"overlay-0","x":0,"y":0,"width":1})",
       "noto'g'ri argument `height` (`finish_capture` buyrug'i): `height` kaliti yo'q"},
      {"resize_main", R"({"width":"860","height":620})",
       "noto'g'ri argument `width` (`resize_main` buyrug'i): son kutilgan"},
      {"pin_image", R"({"pngB64":"iVBOR","width":"800","height":600})",
       "noto'g'ri argument `width` (`pin_image` buyrug'i): son kutilgan"},
      {"get_overlay_state", R"({"label":7})", "noto'g'ri argument `label` (`get_overlay_state` buyrug'i): matn kutilgan"},
      {"set_settings", R"({"settings":{"retention":"7"}})",
       "noto'g'ri argument `settings` (`set_settings` buyrug'i): missing field `save_dir`"},
      {"set_settings", R"({"settings":{"save_dir":"/x","retention":"7","quick_copy":1}})",
       "noto'g'ri argument `settings` (`set_settings` buyrug'i): invalid type for `quick_copy`: expected a boolean"},
      {"set_last_region", R"({"region":{"label":"overlay-0","x":1,"y":2,"width":3,"height":4,"phys_width":5}})",
       "noto'g'ri argument `region` (`set_last_region` buyrug'i): missing field `phys_height`"},
  };
  for (const auto& c : cases) {
    auto r = prepare(t, c.command, c.args);
    ASSERT_FALSE(r.ok()) << c.command << " " << c.args;
    EXPECT_EQ(r.error(), c.error);
  }
  // Checked once after the loop, since the fakes keep their records across all cases: one window
  // operation or event from any refused call would show up here.
  EXPECT_TRUE(app.shell.ops.empty());
  EXPECT_TRUE(app.events.sent.empty());
}

TEST(CommandTable, ExtraKeysAreIgnoredAndIntegersAreNumbers) {
  TestApp app;
  // The fake shell reports an error for a label it does not hold, so the window has to exist
  // before the resize runs.
  app.shell.windows["main"] = {};
  CommandTable t;
  register_all_commands(t, app.app);
  // 860 is an integer in JSON and 620.5 is not; both must pass for the same kind of argument.
  auto call = prepare(t, "resize_main", R"({"width":860,"height":620.5,"unused":true})");
  ASSERT_TRUE(call.ok()) << call.error();
  auto answer = call->run();
  ASSERT_TRUE(answer.ok());
  EXPECT_TRUE(answer->is_null());
  // The order matters: the window is centred after it has its new size.
  EXPECT_EQ(app.shell.ops, (std::vector<std::string>{"size main", "center main"}));
}

TEST(CommandTable, PermissionCommandsAnswerTrueOnX11) {
  TestApp app;
  CommandTable t;
  register_all_commands(t, app.app);
  for (const char* name : {"screen_capture_status", "request_screen_capture"}) {
    auto answer = prepare(t, name, "{}")->run();
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, true);
  }
}
