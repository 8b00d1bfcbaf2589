/*
 * Drives the hotkey functions through a TestApp whose fakes record registrations, log lines and
 * events, so each test can compare what was asked with what was reported. The settings hold two
 * accelerators, one per slot, and applying them yields a HotkeyStatus with a separate result for
 * each slot. That status is returned, stored for get_hotkey_status and sent as an event.
 * BatchHotkeys replaces the fake service where a whole set is bound in one request, and its
 * answers are matched to the bindings by position.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/settings.h"
#include "hotkeys/hotkeys.h"
#include "unit/fakes.h"

using namespace vorlek;
using vorlek::testing::TestApp;

// The first error spells ALREADY in capitals and still gets the long advice, so the match ignores
// case. An error that is not recognised is quoted unchanged after the accelerator.
TEST(FriendlyHotkeyError, TakenOrUnparsable) {
  EXPECT_EQ(friendly_hotkey_error("Ctrl+K", "HotKey ALREADY registered: Ctrl+K"),
            "«Ctrl+K» kombinatsiyasini boshqa dastur (yoki tizim) band qilib turibdi — Sozlamalar → Capture "
            "bo'limida boshqa kombinatsiya tanlang.");
  EXPECT_EQ(friendly_hotkey_error("Ctrl+Bogus", "unknown key"), "«Ctrl+Bogus» ro'yxatga olinmadi: unknown key");
}

TEST(ApplyHotkeys, SlotsLogsStoreAndEvent) {
  TestApp t;
  t.hotkeys.held_by_others.insert("Ctrl+Q");
  Settings s = load_settings(t.app);
  s.hotkey = "Ctrl+Q";
  // Two spaces count as blank. Such a slot is reported as ok with an empty accelerator and no
  // error, so switching a hotkey off never looks like a failure.
  s.hotkey_last_region = "  ";
  const HotkeyStatus status = apply_hotkeys_for(t.app, s);
  EXPECT_FALSE(status.new_region.ok);
  EXPECT_EQ(status.new_region.accelerator, "Ctrl+Q");
  EXPECT_TRUE(status.last_region.ok);
  EXPECT_EQ(status.last_region.accelerator, "");
  EXPECT_FALSE(status.last_region.error.has_value());
  EXPECT_EQ(get_hotkey_status(t.app), status);
  // The log keeps the service's raw error. ElementsAre also proves that the blank slot wrote no
  // line.
  EXPECT_THAT(t.log, ::testing::ElementsAre("hotkey (yangi region) 'Ctrl+Q': HotKey already registered: Ctrl+Q"));
  ASSERT_EQ(t.events.names(), std::vector<std::string>{"vorlek://hotkey-status"});
  EXPECT_EQ(nlohmann::json::parse(t.events.sent[0].payload)["last_region"],
            nlohmann::json::parse(R"({"accelerator":"","ok":true,"error":null})"));
}

TEST(SetHotkey, CollisionHeldComboAndBlank) {
  TestApp t;
  // The defaults are Cmd+Shift+2 for the new region and Cmd+Shift+1 for the last region, so each
  // call here asks for the combination of the other slot.
  EXPECT_EQ(set_hotkey(t.app, "Cmd+Shift+1").error(), "Bu klavisha kombinatsiyasi 'Oxirgi region' hotkeyiga band");
  EXPECT_EQ(set_hotkey_last_region(t.app, "Cmd+Shift+2").error(),
            "Bu klavisha kombinatsiyasi 'Yangi region' hotkeyiga band");
  EXPECT_TRUE(t.events.sent.empty()) << "a collision registers nothing";

  t.hotkeys.held_by_others.insert("Ctrl+H");
  auto st = set_hotkey(t.app, "Ctrl+H");
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().find("band qilib turibdi"), std::string::npos);
  // Two events are expected: one for the attempt that failed and one for registering the previous
  // pair again.
  EXPECT_EQ(t.events.names(), std::vector<std::string>(2, "vorlek://hotkey-status"));
  EXPECT_TRUE(t.hotkeys.registered.count("Cmd+Shift+2")) << "the previous pair is active again";
  // Settings are written only after a successful registration, so a refused combination cannot
  // come back at the next load.
  EXPECT_FALSE(std::filesystem::exists(settings_path(t.app)));

  // A blank accelerator is a valid choice that frees the slot. It is stored untrimmed, as the
  // three spaces on reading back show.
  ASSERT_TRUE(set_hotkey(t.app, "   ").ok());
  EXPECT_EQ(load_settings(t.app).hotkey, "   ");
  EXPECT_FALSE(t.hotkeys.registered.count("Cmd+Shift+2"));
}

TEST(SuspendResume, StatusKeptWhileSuspended) {
  TestApp t;
  const HotkeyStatus before = resume_hotkeys(t.app);
  suspend_hotkeys(t.app);
  EXPECT_TRUE(t.hotkeys.registered.empty());
  // Suspending drops the registrations but not the stored status, so a reader still sees the
  // result of the last registration.
  EXPECT_EQ(get_hotkey_status(t.app), before);
  resume_hotkeys(t.app);
  EXPECT_EQ(t.hotkeys.registered.size(), 2u);
}

// A service that binds the whole set at once (as a desktop portal does) and answers per binding.
struct BatchHotkeys : HotkeyService {
  std::vector<std::vector<Binding>> batches;
  std::vector<Status> answers;
  // Fails on purpose: if the set were registered one by one, the slots would come back failed and
  // the expectations below would notice.
  Status register_hotkey(const std::string&, Handler) override { return err("one at a time is not used"); }
  Status unregister_all() override { return {}; }
  // Keeps the request for inspection and returns the prepared answers whatever their number, which
  // lets a test answer fewer than were asked.
  std::vector<Status> register_hotkeys(std::vector<Binding> bindings) override {
    batches.push_back(std::move(bindings));
    return answers;
  }
};

TEST(ApplyHotkeys, ASetBindingServiceGetsOneRequestWithStableIdsAndPerSlotResults) {
  TestApp t;
  BatchHotkeys batch;
  t.app.hotkeys = &batch;
  Settings s = load_settings(t.app);

  // Answers go by position: the first belongs to new-region, the second to last-region.
  batch.answers = {Status{}, err("desktop said no")};
  HotkeyStatus status = apply_hotkeys_for(t.app, s);
  ASSERT_EQ(batch.batches.size(), 1u);
  ASSERT_EQ(batch.batches[0].size(), 2u);
  EXPECT_EQ(batch.batches[0][0].id, "new-region");
  EXPECT_EQ(batch.batches[0][0].accelerator, "Cmd+Shift+2");
  EXPECT_EQ(batch.batches[0][1].id, "last-region");
  EXPECT_EQ(batch.batches[0][1].accelerator, "Cmd+Shift+1");
  EXPECT_FALSE(batch.batches[0][0].description.empty());
  EXPECT_TRUE(status.new_region.ok);
  EXPECT_EQ(status.last_region.error, "«Cmd+Shift+1» ro'yxatga olinmadi: desktop said no");
  EXPECT_THAT(t.log, ::testing::ElementsAre("hotkey (yangi region) ro'yxatga olindi: Cmd+Shift+2",
                                            "hotkey (oxirgi region) 'Cmd+Shift+1': desktop said no"));

  // A blank slot is not offered; the one answer belongs to the other slot.
  s.hotkey = " ";
  // With one binding offered, answer 0 must be mapped to last-region. Mapping answers by slot
  // number would put the error on new_region instead.
  batch.answers = {err("desktop said no")};
  status = apply_hotkeys_for(t.app, s);
  ASSERT_EQ(batch.batches.size(), 2u);
  ASSERT_EQ(batch.batches[1].size(), 1u);
  EXPECT_EQ(batch.batches[1][0].id, "last-region");
  EXPECT_TRUE(status.new_region.ok);
  EXPECT_FALSE(status.last_region.ok);

  // Both blank: the service is not asked.
  s.hotkey_last_region = "";
  (void)apply_hotkeys_for(t.app, s);
  EXPECT_EQ(batch.batches.size(), 2u);

  // A service answering fewer results than asked leaves the rest failed, not registered.
  s = load_settings(t.app);
  // One answer for two bindings: the second slot has no result and must count as failed.
  batch.answers = {Status{}};
  status = apply_hotkeys_for(t.app, s);
  EXPECT_TRUE(status.new_region.ok);
  EXPECT_FALSE(status.last_region.ok);
}
