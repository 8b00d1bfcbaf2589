/*
 * Checks how command-line arguments become either a launch request or an exit with a status and
 * error text, and how a request travels to a running instance as a message. The parsing tests are
 * tables run through one helper, which fixes the working folder and the set of existing files so
 * that no real file system is touched. The remaining tests cover the help and version texts, the
 * choice of actions that need an instance, and the encode and decode pair.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/command_line.h"

using namespace vorlek;

namespace {

// Matched by exact string, so a path must already be absolute and normalised when the parser asks
// whether it exists. One name has a space, to show that spaces do not split a value.
const std::set<std::string> kFiles = {"/home/u/shot.png", "/home/u/pics/a b.png"};

ParsedCommandLine parse(std::vector<std::string> args) {
  // The first field is the folder that relative paths are joined to; the lambda stands in for the
  // file check.
  return parse_command_line(args, {"/home/u", [](const std::string& p) { return kFiles.count(p) > 0; }});
}

struct Accepted {
  std::vector<std::string> args;
  LaunchRequest expected;
};

struct Refused {
  std::vector<std::string> args;
  int status;
  std::string err_contains;
};

}  // namespace

TEST(CommandLine, AcceptedLaunches) {
  // For `--open=pics/../pics/a b.png` the value is joined to /home/u and the `..` is folded away,
  // giving /home/u/pics/a b.png.
  const std::vector<Accepted> cases = {
      {{}, {LaunchAction::Show, ""}},
      {{"--capture", "region"}, {LaunchAction::Capture, "region"}},
      {{"--capture", "window"}, {LaunchAction::Capture, "window"}},
      {{"--capture", "fullscreen"}, {LaunchAction::Capture, "fullscreen"}},
      {{"--capture=last"}, {LaunchAction::Capture, "last"}},
      {{"--open", "/home/u/shot.png"}, {LaunchAction::Open, "/home/u/shot.png"}},
      {{"--open", "shot.png"}, {LaunchAction::Open, "/home/u/shot.png"}},  // relative to the launch's folder
      {{"--open=pics/../pics/a b.png"}, {LaunchAction::Open, "/home/u/pics/a b.png"}},
      {{"--ocr", "./shot.png"}, {LaunchAction::Ocr, "/home/u/shot.png"}},
      {{"--version"}, {LaunchAction::Version, ""}},
      {{"--help"}, {LaunchAction::Help, ""}},
      {{"-h"}, {LaunchAction::Help, ""}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.args);
    // Must be an ASSERT: std::get on the next line throws if the variant holds an exit instead.
    ASSERT_TRUE(std::holds_alternative<LaunchRequest>(parsed)) << ::testing::PrintToString(c.args);
    EXPECT_EQ(std::get<LaunchRequest>(parsed), c.expected) << ::testing::PrintToString(c.args);
  }
}

TEST(CommandLine, RefusedLaunches) {
  // Status 2 marks arguments that are wrong in themselves, status 1 a well-formed launch whose
  // file does not exist.
  const std::vector<Refused> cases = {
      {{"--frobnicate"}, 2, "noma'lum parametr: --frobnicate"},
      {{"-x"}, 2, "noma'lum parametr: -x"},
      {{"stray"}, 2, "ortiqcha argument: stray"},
      {{"--capture"}, 2, "--capture uchun qiymat kerak"},
      {{"--capture="}, 2, "--capture uchun qiymat kerak"},
      {{"--capture", "everything"}, 2, "noma'lum rejim: everything"},
      {{"--open"}, 2, "--open uchun qiymat kerak"},
      {{"--version=2"}, 2, "--version qiymat olmaydi"},
      {{"--capture", "region", "--open", "/home/u/shot.png"}, 2, "bitta amal"},
      {{"--capture", "region", "extra"}, 2, "ortiqcha argument: extra"},
      {{"--open", "missing.png"}, 1, "fayl topilmadi: /home/u/missing.png"},
      {{"--ocr", "/nowhere/x.png"}, 1, "fayl topilmadi: /nowhere/x.png"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<LaunchExit>(parsed)) << ::testing::PrintToString(c.args);
    const auto& exit = std::get<LaunchExit>(parsed);
    EXPECT_EQ(exit.status, c.status) << ::testing::PrintToString(c.args);
    EXPECT_NE(exit.err.find(c.err_contains), std::string::npos) << exit.err;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(exit.err.rfind("vorlek: ", 0), 0u) << exit.err;
    EXPECT_TRUE(exit.out.empty());
  }
}

TEST(CommandLine, HelpNamesEveryOption) {
  for (const char* option : {"--capture", "--open", "--ocr", "--version", "--help"})
    EXPECT_NE(help_text().find(option), std::string::npos) << option;
  EXPECT_EQ(version_text().rfind("Vorlek ", 0), 0u);
}

TEST(CommandLine, OnlyWindowActionsGoToTheInstance) {
  EXPECT_TRUE(needs_instance({LaunchAction::Show, ""}));
  EXPECT_TRUE(needs_instance({LaunchAction::Capture, "region"}));
  EXPECT_TRUE(needs_instance({LaunchAction::Open, "/a.png"}));
  EXPECT_FALSE(needs_instance({LaunchAction::Ocr, "/a.png"}));
  EXPECT_FALSE(needs_instance({LaunchAction::Version, ""}));
  EXPECT_FALSE(needs_instance({LaunchAction::Help, ""}));
}

TEST(CommandLine, InstanceMessagesRoundTrip) {
  const std::vector<LaunchRequest> requests = {
      {LaunchAction::Show, ""},
      {LaunchAction::Capture, "window"},
      {LaunchAction::Open, "/tmp/line\nbreak and spaces.png"},
  };
  for (const auto& r : requests) EXPECT_EQ(decode_launch_request(encode_launch_request(r)), r);
  // What an older launcher sends.
  EXPECT_EQ(decode_launch_request("show\n"), (LaunchRequest{LaunchAction::Show, ""}));
  // Refused here are an unknown capture mode, a relative path, an open without a path, and an
  // action that never goes to the instance.
  for (const char* bad : {"", "capture\nall", "open\nrelative.png", "open\n", "ocr\n/a.png", "rm -rf\n/"})
    EXPECT_FALSE(decode_launch_request(bad).has_value()) << bad;
}
