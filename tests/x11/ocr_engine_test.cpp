// The real text recognition engine with the build's model files.
#include <gtest/gtest.h>

#include <filesystem>

#include "outputs/ocr.h"
#include "platform/clipboard.h"
#include "platform/linux/ocr/opencv_ocr_engine.h"
#include "platform/linux/shell/pixbuf_decoder.h"
#include "platform/linux/ocr/reading_order.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/png_codec.h"
#include "x11/text_picture.h"

namespace vorlek {
namespace {

namespace fs = std::filesystem;
using testing::text_picture;
using testing::TextStyle;

// Starts with a marker text, so a test can tell a clipboard that was left alone from one that was
// set to an empty string. Pictures are accepted and dropped.
struct RecordingClipboard : Clipboard {
  std::string text = "before";
  int text_sets = 0;
  Status set_png(std::vector<uint8_t>, uint32_t, uint32_t) override { return {}; }
  Status set_text(const std::string& t) override {
    text = t;
    ++text_sets;
    return {};
  }
};

// The app holds the addresses of its sibling members, so an object must stay where it was built: a
// copy's app would still point into the original. Being declared last, app is destroyed before the
// parts it points to.
struct RealOcr {
  linux_platform::OpenCvOcrFactory ocr;
  linux_platform::PixbufDecoder decoder;
  RecordingClipboard clipboard;
  App app;
  RealOcr() {
    app.ocr = &ocr;
    app.image_decoder = &decoder;
    app.clipboard = &clipboard;
    app.ocr_model_fallback_dir = linux_platform::built_ocr_model_dir();
  }
  // Goes through PNG and base64, the form ocr_region takes, so each run covers picture decoding as
  // well as recognition.
  Result<std::string> run(const RgbaImage& image) {
    auto png = encode_png_rgba(image);
    EXPECT_TRUE(png.ok());
    return ocr_region(app, base64_encode(*png));
  }
};

TEST(ReadingOrder, RowsTopToBottomItemsLeftToRight) {
  using linux_platform::TextBox;
  struct Case {
    const char* what;
    std::vector<TextBox> boxes;
    std::string text;
  };
  // Boxes are x, y, width, height, text. Two boxes share a row when their vertical overlap is at
  // least half the smaller height: tops 40 and 50 at height 20 overlap by 10 and join, tops 40 and
  // 51 overlap by 9 and don't. The tall box spans 5 to 65 and covers both rows, yet it joins the
  // first and leaves the second on its own.
  const Case cases[] = {
      {"nothing", {}, ""},
      {"rows given bottom first", {{10, 100, 200, 20, "ikkinchi"}, {10, 40, 200, 20, "birinchi"}}, "birinchi\nikkinchi"},
      {"items of a row right first, one a little higher",
       {{300, 42, 80, 20, "Saqlash"}, {150, 40, 120, 22, "Bekor qilish"}, {10, 44, 100, 18, "Yordam"}},
       "Yordam Bekor qilish Saqlash"},
      {"half the smaller height overlaps: same row", {{100, 50, 50, 20, "b"}, {10, 40, 50, 20, "a"}}, "a b"},
      {"less than half overlaps: next row", {{100, 51, 50, 20, "b"}, {10, 40, 50, 20, "a"}}, "a\nb"},
      {"a tall item does not merge two rows",
       {{10, 10, 100, 20, "yuqori"}, {10, 40, 100, 20, "past"}, {200, 5, 30, 60, "belgi"}},
       "yuqori belgi\npast"},
  };
  for (const auto& c : cases) EXPECT_EQ(linux_platform::text_in_reading_order(c.boxes), c.text) << c.what;
}

TEST(OcrEngine, TwoRenderedLinesComeBackAsTwoLinesInOrderTrimmed) {
  RealOcr t;
  const std::string text = "Fayl muvaffaqiyatli saqlandi\nO'zbekiston bo'ylab 24 ta shahar";
  // Both styles run on one RealOcr, so the second picture also checks that the engine can be used
  // again.
  for (const auto& style : {TextStyle{}, TextStyle{20, 0xe8e8e8, 0x1e1f24}}) {
    auto r = t.run(text_picture(640, 200, text, 40, 50, style));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, text);
    EXPECT_EQ(t.clipboard.text, text);
  }
}

TEST(OcrEngine, APictureWithoutTextGivesNothingAndLeavesTheClipboardAlone) {
  RealOcr t;
  RgbaImage shapes = text_picture(400, 300, "", 0, 0, TextStyle{18, 0, 0xd0d4da});
  for (uint32_t y = 60; y < 240; ++y)  // a filled panel and a frame: no text
    for (uint32_t x = 50; x < 350; ++x) {
      // The frame is 4 pixels wide: at y = 100, x = 53 still belongs to it and x = 54 is panel.
      const bool frame = y < 64 || y >= 236 || x < 54 || x >= 346;
      // 400 is the picture's width and 4 the bytes per pixel, so x = 50, y = 60 starts at byte
      // 96200. The width here must match the one given to text_picture.
      uint8_t* px = &shapes.pixels[(size_t(y) * 400 + x) * 4];
      px[0] = frame ? 60 : 250, px[1] = frame ? 90 : 250, px[2] = frame ? 200 : 250;
    }
  for (const auto& picture : {text_picture(300, 200, "", 0, 0), shapes}) {
    auto r = t.run(picture);
    // Finding no text is a success with an empty string, not an error.
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "");
  }
  // The count catches any write at all, whatever its text was.
  EXPECT_EQ(t.clipboard.text_sets, 0);
  EXPECT_EQ(t.clipboard.text, "before");
}

TEST(OcrEngine, APictureWithAlphaIsReadOnItsColours) {
  RealOcr t;
  RgbaImage image = text_picture(420, 90, "Matn shaffof rasmda", 20, 25);
  // Alpha is every fourth byte, starting at 3. The colours stay in place, so the text would vanish
  // only if the decoder or engine blended by alpha.
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0;  // fully transparent
  auto r = t.run(image);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "Matn shaffof rasmda");
}

TEST(OcrEngine, LargeScreenshotsAreReadWithoutCrashing) {
  RealOcr t;
  for (auto [w, h] : {std::pair{2560, 1440}, std::pair{3840, 2160}}) {
    auto r = t.run(text_picture(w, h, "Katta ekran", w / 3, h / 2, TextStyle{40}));
    ASSERT_TRUE(r.ok()) << w << "x" << h << ": " << r.error();
    EXPECT_EQ(*r, "Katta ekran") << w << "x" << h;
  }
}

TEST(OcrEngine, MissingOrIncompleteModelFilesAreRefusedByName) {
  // The process id keeps parallel runs apart, and remove_all clears what an earlier process with
  // the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("vorlek-ocr-models-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(create_dirs(dir).ok());
  RealOcr t;
  // Replaces the directory set by the constructor. One app serves all three attempts below, so a
  // failed load must not stick: each call has to look at the files again.
  t.app.ocr_model_fallback_dir = dir;
  const std::string picture_b64 = base64_encode(*encode_png_rgba(text_picture(100, 50, "a", 10, 10)));

  auto missing = ocr_region(t.app, picture_b64);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "detection model (" + path_to_text(dir / "text-detection.onnx") + "): No such file or directory");

  // A recognition file without its character list (here: the detector's file) is refused.
  const fs::path built = linux_platform::built_ocr_model_dir();
  // With a good detection model in place, the error moves on to the recognition model.
  fs::copy_file(built / "text-detection.onnx", dir / "text-detection.onnx");
  fs::copy_file(built / "text-detection.onnx", dir / "text-recognition.onnx");
  auto no_list = ocr_region(t.app, picture_b64);
  ASSERT_FALSE(no_list.ok());
  EXPECT_EQ(no_list.error(), "recognition model (" + path_to_text(dir / "text-recognition.onnx") +
                                 "): the model carries no character list (metadata \"character\")");

  // A damaged file is refused with the loader's text, not a crash.
  ASSERT_TRUE(write_file(dir / "text-recognition.onnx", "not a model").ok());
  auto damaged = ocr_region(t.app, picture_b64);
  ASSERT_FALSE(damaged.ok());
  // rfind with position 0 is a "starts with" test. Only the prefix is compared, because the rest
  // is the loader's own wording.
  EXPECT_EQ(damaged.error().rfind("recognition model (", 0), 0u) << damaged.error();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorlek
