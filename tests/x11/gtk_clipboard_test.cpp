// The clipboard taken for a PNG still being encoded: a program that pastes at once waits for the
// encoding and gets the whole PNG, or gets nothing (and does not hang) when the encoding failed.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/shell/gtk_clipboard.h"
#include "unit/fakes.h"
#include "util/png_codec.h"

using namespace vorlek;
using namespace std::chrono_literals;

namespace {

struct Paste {
  int status = -1;
  std::vector<uint8_t> bytes;
};

// xclip's reading of the clipboard's PNG, on a thread of its own while this one serves the
// clipboard from the main loop.
std::future<Paste> paste_png() {
  return std::async(std::launch::async, [] {
    Paste paste;
    FILE* out = popen("timeout 10 xclip -selection clipboard -t image/png -o 2>/dev/null", "r");
    if (!out) return paste;
    unsigned char buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, out)) > 0) paste.bytes.insert(paste.bytes.end(), buffer, buffer + n);
    paste.status = pclose(out);
    return paste;
  });
}

Paste serve_until_pasted(std::future<Paste>& paste) {
  const auto end = std::chrono::steady_clock::now() + 15s;
  while (paste.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < end) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
  return paste.get();
}

class PendingClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
  linux_platform::GtkClipboardService clipboard;
};

}  // namespace

TEST_F(PendingClipboard, APasteThatAsksDuringTheEncodingGetsTheWholePng) {
  const auto png = *encode_png_rgba(vorlek::testing::test_picture(64, 40));
  std::promise<Result<std::vector<uint8_t>>> encoding;
  ASSERT_TRUE(clipboard.claim_png(encoding.get_future().share(), 64, 40).ok());
  auto paste = paste_png();
  // The encoding ends well after xclip has started and asked.
  std::thread encoder([&] {
    std::this_thread::sleep_for(300ms);
    encoding.set_value(png);
  });
  const Paste got = serve_until_pasted(paste);
  encoder.join();
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.bytes, png);
}

TEST_F(PendingClipboard, AFailedEncodingServesNothing) {
  std::promise<Result<std::vector<uint8_t>>> encoding;
  ASSERT_TRUE(clipboard.claim_png(encoding.get_future().share(), 64, 40).ok());
  auto paste = paste_png();
  std::thread encoder([&] {
    std::this_thread::sleep_for(100ms);
    encoding.set_value(err("out of memory"));
  });
  const Paste got = serve_until_pasted(paste);
  encoder.join();
  EXPECT_NE(got.status, 0);
  EXPECT_TRUE(got.bytes.empty());
}
