/*
 * Registers commands in a CommandTable, submits calls to a BridgeHost as JSON text and checks how
 * they end. In the stop tests the test thread stands in for a main loop that no longer runs: it
 * only sleeps until a handler has been entered, then asks the bridge to stop within a limit. The
 * last test sends an oversized call and reads the answer through a promise.
 */
#include "platform/linux/shell/bridge_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "util/picture_limits.h"

#include "platform/linux/shell/main_thread.h"

namespace vorlek::linux_platform {
namespace {

using namespace std::chrono_literals;

TEST(BridgeHostStop, ACommandWaitingForTheEndedLoopStillFinishes) {
  // The loop has ended (quit, SIGTERM) while a command waits for window work on it.
  CommandTable table;
  // Declared before the bridge, and so destroyed after it: the handler holds references to these
  // flags and may still run until the bridge is gone.
  std::atomic<bool> entered{false}, window_work_done{false};
  table.add("needs_ui", {}, [&](const Caller&) -> Answer {
    entered = true;
    // Nothing iterates the main context while the test sleeps, so this work can't run until the
    // stop below serves that context.
    run_on_main([&] { window_work_done = true; });
    return nlohmann::ordered_json(nullptr);
  });
  BridgeHost bridge(table);
  bridge.start();
  bridge.submit(Caller{"main"}, R"({"cmd":"needs_ui","args":{}})", [](const std::string&) {});
  bridge.submit(Caller{"main"}, R"({"cmd":"needs_ui","args":{}})", [](const std::string&) {});
  while (!entered) std::this_thread::sleep_for(1ms);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(bridge.stop_serving_main_context(1s));
  // The limit was 1 s, so ending in under half of it shows that the stop returns once the work is
  // done instead of sitting out the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_TRUE(window_work_done);
}

TEST(BridgeHostStop, ACommandStuckElsewhereIsGivenUpAfterTheLimit) {
  CommandTable table;
  std::atomic<bool> entered{false}, release{false};
  table.add("stuck", {}, [&](const Caller&) -> Answer {
    // This handler waits for a flag and not for the main context, so serving that context can't
    // free it.
    entered = true;
    while (!release) std::this_thread::sleep_for(1ms);
    return nlohmann::ordered_json(nullptr);
  });
  BridgeHost bridge(table);
  bridge.start();
  bridge.submit(Caller{"main"}, R"({"cmd":"stuck","args":{}})", [](const std::string&) {});
  while (!entered) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(bridge.stop_serving_main_context(100ms));
  release = true;  // lets the destructor join
}

TEST(BridgeHostCalls, ACallAboveTheLargestPictureIsRefusedUnparsed) {
  CommandTable table;
  std::atomic<int> ran{0};
  table.add<std::string>("take", {"pngB64"}, [&](const Caller&, std::string) -> Answer {
    ++ran;
    return nlohmann::ordered_json(nullptr);
  });
  BridgeHost bridge(table);
  bridge.start();
  std::promise<std::string> answer;
  // The payload is 2 MiB (2u << 20 = 2097152 characters) above the limit, and 'A' is valid base64,
  // so size is the reason to refuse it.
  std::string body = R"({"cmd":"take","args":{"pngB64":")" + std::string(kMaxPayloadChars + (2u << 20), 'A') + R"("}})";
  bridge.submit(Caller{"main"}, std::move(body), [&](const std::string& envelope) { answer.set_value(envelope); });
  const std::string envelope = answer.get_future().get();
  EXPECT_NE(envelope.find("chaqiruv juda katta"), std::string::npos) << envelope.substr(0, 200);
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace vorlek::linux_platform
