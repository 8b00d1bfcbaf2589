// What the program refuses to read or decode: files that are not regular, files, payloads and
// pictures above their caps. Each refusal must come before the memory or the wait it prevents.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <future>

#include "core/settings.h"
#include "outputs/clipboard_history.h"
#include "outputs/editor_window.h"
#include "outputs/history_access.h"
#include "outputs/pin_windows.h"
#include "outputs/upload.h"
#include "unit/fakes.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/picture_limits.h"
#include "util/png_codec.h"

using namespace vorlek;
using vorlek::testing::TestApp;
namespace fs = std::filesystem;

namespace {

// read_file_bytes returns this text bare, while the history and editor readers put "o'qish: "
// before it.
const std::string kNotRegular = "oddiy fayl emas (FIFO, qurilma yoki soket)";

// The CRC-32 that PNG chunks carry, worked out bit by bit. The term 0u - (crc & 1u) is all ones
// when the low bit is set and zero otherwise, so the polynomial is applied only for a set bit.
uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores numbers with the highest byte first: 13 becomes 00 00 00 0D.
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

/// A PNG of a few dozen bytes whose header claims width × height pixels (no image data).
std::vector<uint8_t> png_claiming(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The length of the header data: 4 bytes of width, 4 of height and 5 single-byte fields.
  put_be32(png, 13);
  // The checksum covers the chunk type and data but not the length before them, so it starts at
  // offset 12, after the 8-byte signature and the 4-byte length.
  const size_t chunk = png.size();
  for (char c : std::string("IHDR")) png.push_back(static_cast<uint8_t>(c));
  put_be32(png, width);
  put_be32(png, height);
  for (uint8_t b : {8, 6, 0, 0, 0}) png.push_back(b);  // 8-bit RGBA, no interlace
  // A correct checksum keeps the header itself valid, so a refusal is about the claimed size. The
  // whole file is 33 bytes.
  put_be32(png, crc32(png.data() + chunk, png.size() - chunk));
  return png;
}

/// Runs `work` with a time limit, so a read that blocks fails the test instead of hanging it.
template <typename F>
auto within_seconds(int seconds, F work) {
  auto future = std::async(std::launch::async, work);
  if (future.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    ADD_FAILURE() << "still blocked after " << seconds << " s";
    // A future from std::async waits for its thread when destroyed, so returning normally would
    // hang here. _Exit skips destructors and ends the whole test program, not just this test.
    std::_Exit(1);  // the blocked thread cannot be joined
  }
  return future.get();
}

// Makes dir the folder that history reads are allowed from, by saving it as save_dir. A failing
// ASSERT leaves only this helper, not the test that called it.
void use_history_folder(TestApp& t, const fs::path& dir) {
  fs::create_directories(dir);
  Settings s = default_settings(t.app.paths);
  s.save_dir = dir.string();
  ASSERT_TRUE(persist_settings(t.app, s).ok());
}

}  // namespace

TEST(ReadFileBytes, OnlyRegularFilesWithinTheCapAreRead) {
  TestApp t;
  const fs::path fifo = t.root / "x.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so both
  // calls run under the time limit.
  EXPECT_EQ(within_seconds(10, [&] { return read_file_bytes(fifo).error(); }), kNotRegular);
  EXPECT_EQ(within_seconds(10, [&] { return read_file_bytes("/dev/zero").error(); }), kNotRegular);
  EXPECT_EQ(read_file_bytes(t.root).error(), "Is a directory");

  const fs::path big = t.root / "big.png";
  ASSERT_TRUE(write_file(big, std::string(101, 'x')).ok());
  EXPECT_EQ(read_file_bytes(big, 100).error(), "fayl juda katta: 101 bayt (ko'pi bilan 100 bayt)");
  // The cap is inclusive: 101 bytes fail with a cap of 100 and pass with a cap of 101.
  EXPECT_EQ(read_file_bytes(big, 101)->size(), 101u);

  // Past the default cap without using the disk: a sparse file.
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxReadBytes + 1)), 0);
  // One byte above 256 MiB. The size is taken from the file's metadata, so the refusal needs no
  // buffer of that size.
  EXPECT_EQ(read_file_bytes(big).error(), "fayl juda katta: 268435457 bayt (ko'pi bilan 268435456 bayt)");
}

TEST(ReadImage, AFifoInTheHistoryFolderFailsAtOnceAndTheNextCommandRuns) {
  TestApp t;
  const fs::path dir = t.root / "hist";
  use_history_folder(t, dir);
  ASSERT_EQ(::mkfifo((dir / "x.png").c_str(), 0600), 0);
  const std::string fifo = (dir / "x.png").string();
  EXPECT_EQ(within_seconds(10, [&] { return read_history_image(t.app, fifo).error(); }), "o'qish: " + kNotRegular);

  // A regular picture in the same folder must still be readable after the refusal.
  const auto png = *encode_png_rgba(vorlek::testing::test_picture(3, 2));
  ASSERT_TRUE(write_file(dir / "y.png", std::string(png.begin(), png.end())).ok());
  auto image = read_history_image(t.app, (dir / "y.png").string());
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width, 3u);
}

TEST(EditorImage, DevicesAndOversizedPicturesAreRefusedBeforeReadingOrDecoding) {
  TestApp t;
  // Opening the window accepts the path unchecked; the refusal comes when the picture is asked
  // for.
  ASSERT_TRUE(open_editor_window(t.app, "/dev/zero").ok());
  EXPECT_EQ(within_seconds(10, [&] { return get_editor_image(t.app).error(); }), "o'qish: " + kNotRegular);

  const fs::path huge = t.root / "huge.png";
  // The header claims 400000000 pixels, about 1.6 GB as RGBA, in a file of 33 bytes. Only a check
  // of the claimed size can refuse it without that allocation.
  const auto png = png_claiming(20000, 20000);
  ASSERT_TRUE(write_file(huge, std::string(png.begin(), png.end())).ok());
  ASSERT_TRUE(open_editor_window(t.app, huge.string()).ok());
  EXPECT_EQ(get_editor_image(t.app).error(),
            "rasm o'qish: rasm juda katta: 20000 × 20000 piksel (ko'pi bilan 16384 × 16384 = 268435456 piksel)");
}

TEST(PictureLimits, APngHeaderAboveThePixelCapIsRefusedBeforeDecoding) {
  struct Case {
    uint32_t width, height;
  };
  // The cap applies to the product of the sides. 16385 × 16384 is a single column too many, and
  // 100000 × 3000 gives 300000000 although one side is short.
  for (const Case c : {Case{20000, 20000}, Case{16385, 16384}, Case{100000, 3000}}) {
    const auto png = png_claiming(c.width, c.height);
    auto decoded = decode_png_rgba(png);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().rfind("rasm juda katta: ", 0), 0u) << c.width << "x" << c.height << decoded.error();
  }
  TestApp t;
  EXPECT_EQ(copy_png(t.app, base64_encode(png_claiming(20000, 20000))).error(),
            "rasm o'qish: rasm juda katta: 20000 × 20000 piksel (ko'pi bilan 16384 × 16384 = 268435456 piksel)");
  // The size error must come before the clipboard is touched.
  EXPECT_EQ(t.clipboard.sets, 0);

  EXPECT_TRUE(check_picture_pixels(16384, 16384).ok());
  EXPECT_TRUE(check_picture_pixels(15360, 8640).ok());  // four 8K monitors, two by two
  // One row more than the largest square that passes above.
  EXPECT_FALSE(check_picture_pixels(16384, 16385).ok());
}

TEST(PictureLimits, APayloadAboveTheCapIsRefusedBeforeDecoding) {
  // Address space only: the text is never touched, so no memory is used for it.
  const size_t length = kMaxPayloadChars + 4;
  void* area = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure as MAP_FAILED, not as a null pointer.
  ASSERT_NE(area, MAP_FAILED);
  const std::string_view over(static_cast<const char*>(area), length);
  EXPECT_EQ(decode_picture_payload(over).error(),
            "rasm juda katta: 357913948 belgili base64 (ko'pi bilan 357913944 belgi, 256 MiB rasm)");
  // Exactly at the cap passes. Only the length check is called here, since decoding would read
  // through the whole mapping.
  EXPECT_TRUE(check_payload_length(over.substr(0, kMaxPayloadChars)).ok());
  ::munmap(area, length);
}
