/*
 * Runs text recognition on small generated pictures with a fake engine in place of a real one.
 * Every engine operation passes through FakeOcr::step, which notes its name and may refuse it, so
 * a test can stop the chain at a chosen point and see how far it got. The chain is: load the
 * detection and recognition models, create the engine, make an image source, prepare it, get the
 * text. OcrApp connects the fake to the application, and the clipboard fakes show whether the
 * result was copied. The alive counter shows whether models and engine were released.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/commands.h"
#include "outputs/ocr.h"
#include "platform/ocr_engine.h"
#include "unit/fakes.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/png_codec.h"

using namespace vorlek;
using vorlek::testing::TestApp;

namespace {

namespace fs = std::filesystem;

/// An engine that records each step, can refuse any of them and answers a fixed text.
struct FakeOcr : OcrEngineFactory {
  // A refused step is listed too, as the last entry.
  std::vector<std::string> steps;
  std::map<std::string, std::string> refuse;  // step → error text
  std::string text;
  std::vector<fs::path> loaded;
  std::vector<uint8_t> rgb;
  uint32_t width = 0, height = 0;
  int alive = 0;  // models and engines not yet destroyed

  // Raises the shared counter on construction and lowers it on destruction. It holds a reference,
  // so the FakeOcr that owns the counter must outlive the object.
  struct Counted {
    int& alive;
    explicit Counted(int& a) : alive(a) { ++alive; }
    ~Counted() { --alive; }
  };
  struct Model : OcrModel, Counted {
    using Counted::Counted;
  };
  struct Source : OcrImageSource {};
  struct Input : OcrPreparedInput {};
  // Owns both models. While it lives the counter stands at 3, one for itself and two for the
  // models, and destroying it brings the counter back to 0.
  struct Engine : OcrEngine, Counted {
    FakeOcr& f;
    std::unique_ptr<OcrModel> det, rec;
    Engine(FakeOcr& o, std::unique_ptr<OcrModel> d, std::unique_ptr<OcrModel> r)
        : Counted(o.alive), f(o), det(std::move(d)), rec(std::move(r)) {}
    Result<std::unique_ptr<OcrImageSource>> make_image_source(std::vector<uint8_t> bytes, uint32_t w,
                                                              uint32_t h) override {
      // The refusal is checked before the bytes are taken, so rgb, width and height change only
      // when the step succeeds.
      if (auto e = f.step("input")) return *e;
      f.rgb = std::move(bytes);
      f.width = w;
      f.height = h;
      // The pointer is converted to its base type here, which leaves a single implicit conversion
      // for Result.
      return std::unique_ptr<OcrImageSource>(std::make_unique<Source>());
    }
    Result<std::unique_ptr<OcrPreparedInput>> prepare(const OcrImageSource&) override {
      if (auto e = f.step("prepare")) return *e;
      return std::unique_ptr<OcrPreparedInput>(std::make_unique<Input>());
    }
    Result<std::string> get_text(OcrPreparedInput&) override {
      if (auto e = f.step("get_text")) return *e;
      return f.text;
    }
  };

  // Records the step and then looks up a refusal; nullopt means carry on. With refuse["engine"]
  // set to "no memory", create_engine returns that error and the later steps are never recorded.
  std::optional<Error> step(const std::string& name) {
    steps.push_back(name);
    auto it = refuse.find(name);
    if (it == refuse.end()) return std::nullopt;
    return err(it->second);
  }

  std::string model_file_extension() const override { return ".onnx"; }
  Result<std::unique_ptr<OcrModel>> load_detection_model(const fs::path& path) override {
    // Noted before the refusal check, so the path of a load that fails is recorded as well.
    loaded.push_back(path);
    if (auto e = step("detection")) return *e;
    return std::unique_ptr<OcrModel>(std::make_unique<Model>(alive));
  }
  Result<std::unique_ptr<OcrModel>> load_recognition_model(const fs::path& path) override {
    loaded.push_back(path);
    if (auto e = step("recognition")) return *e;
    return std::unique_ptr<OcrModel>(std::make_unique<Model>(alive));
  }
  // On a refusal the two models are destroyed with the parameters, which is what brings alive back
  // to 0 on that path.
  Result<std::unique_ptr<OcrEngine>> create_engine(std::unique_ptr<OcrModel> d, std::unique_ptr<OcrModel> r) override {
    if (auto e = step("engine")) return *e;
    return std::unique_ptr<OcrEngine>(std::make_unique<Engine>(*this, std::move(d), std::move(r)));
  }
};

struct RefusingClipboard : Clipboard {
  // Counts set_text calls only, to tell a copy that was tried and failed from one that was never
  // tried.
  int attempts = 0;
  Status set_png(std::vector<uint8_t>, uint32_t, uint32_t) override { return err("no clipboard"); }
  Status set_text(const std::string&) override {
    ++attempts;
    return err("no clipboard");
  }
};

// The fallback folder is only named, not created. The fake never opens a model file, so the paths
// need not exist.
struct OcrApp : TestApp {
  FakeOcr ocr;
  OcrApp() {
    app.ocr = &ocr;
    app.ocr_model_fallback_dir = root / "build-models";
  }
};

// Builds a picture whose colours differ from pixel to pixel, so swapped channels or a wrong pixel
// order would show. Pixel i is (3i, 100+i, 200-i). Alpha is 255 throughout by default; any other
// start value grows by 37 per pixel modulo 256, so a start of 0 gives 0, 37, 74 and so on.
std::string png_b64(uint32_t w, uint32_t h, uint8_t alpha = 255) {
  RgbaImage image{w, h, {}};
  for (uint32_t i = 0; i < w * h; ++i) {
    const uint8_t a = alpha == 255 ? 255 : static_cast<uint8_t>((alpha + i * 37) % 256);
    image.pixels.insert(image.pixels.end(), {uint8_t(i * 3), uint8_t(100 + i), uint8_t(200 - i), a});
  }
  auto png = encode_png_rgba(image);
  EXPECT_TRUE(png.ok());
  return base64_encode(*png);
}

}  // namespace

TEST(Ocr, EachFailingStepAnswersItsOwnTextAndStopsThere) {
  struct Case {
    const char* refused;
    std::string error;
    std::vector<std::string> steps;
  };
  // "{}" stands for the application's model folder.
  const Case cases[] = {
      {"detection", "detection model ({}/text-detection.onnx): No such file or directory", {"detection"}},
      {"recognition", "recognition model ({}/text-recognition.onnx): bad file", {"detection", "recognition"}},
      {"engine", "ocr engine: no memory", {"detection", "recognition", "engine"}},
      {"input", "ocr input: too big", {"detection", "recognition", "engine", "input"}},
      {"prepare", "ocr prepare: odd", {"detection", "recognition", "engine", "input", "prepare"}},
      {"get_text", "ocr get_text: broke", {"detection", "recognition", "engine", "input", "prepare", "get_text"}},
  };
  for (const auto& c : cases) {
    OcrApp t;
    t.clipboard.text = "before";
    std::string expected = c.error;
    if (auto at = expected.find("{}"); at != std::string::npos)
      expected.replace(at, 2, path_to_text(t.app.ocr_model_fallback_dir));
    // The fake is given only the part after the last ": ". For "ocr engine: no memory" it answers
    // "no memory", so the prefix in the result must have been added by ocr_region.
    t.ocr.refuse[c.refused] = expected.substr(expected.rfind(": ") + 2);
    // Would reach the clipboard if a failing step were ignored.
    t.ocr.text = "never";
    auto r = ocr_region(t.app, png_b64(4, 3));
    ASSERT_FALSE(r.ok()) << c.refused;
    EXPECT_EQ(r.error(), expected);
    EXPECT_EQ(t.ocr.steps, c.steps) << c.refused;
    EXPECT_EQ(t.clipboard.text_sets, 0) << c.refused;
    // Whatever was built before the failure must be released on the early return too.
    EXPECT_EQ(t.ocr.alive, 0) << c.refused;
  }
}

TEST(Ocr, PayloadAndPictureErrorsComeFromTheirDecoders) {
  OcrApp t;
  auto bad_b64 = ocr_region(t.app, "not base64!");
  ASSERT_FALSE(bad_b64.ok());
  EXPECT_EQ(bad_b64.error(), base64_decode("not base64!").error());
  // The base64 text is decoded before any model is loaded, so a bad payload costs no engine work.
  EXPECT_TRUE(t.ocr.steps.empty());

  // The models load before the picture is decoded.
  const std::string garbage = "\x89PNG\r\n\x1a\n garbage";
  // The base64 itself is valid and the bytes begin with the PNG signature, so the failure moves
  // from the payload to the picture decoder.
  auto bad_picture = ocr_region(t.app, base64_encode(std::vector<uint8_t>(garbage.begin(), garbage.end())));
  ASSERT_FALSE(bad_picture.ok());
  EXPECT_EQ(bad_picture.error().rfind("rasm o'qish: ", 0), 0u) << bad_picture.error();
  // The absence of "input" shows that the engine was never handed a picture.
  EXPECT_EQ(t.ocr.steps, (std::vector<std::string>{"detection", "recognition", "engine"}));
}

TEST(Ocr, ModelsComeFromTheResourceFolderWhenThereElseFromTheBuildFolder) {
  OcrApp t;
  // No resource folder at all, then one without the files: the build folder is named unchecked.
  for (bool with_folder : {false, true}) {
    // The list grows with every call, so it is emptied before each pass.
    t.ocr.loaded.clear();
    // The folder is set but not created, so the second pass tests a resource folder without model
    // files.
    if (with_folder) t.app.paths.resource_dir = t.root / "res";
    (void)ocr_region(t.app, png_b64(2, 2));
    EXPECT_EQ(t.ocr.loaded, (std::vector<fs::path>{t.root / "build-models" / "text-detection.onnx",
                                                   t.root / "build-models" / "text-recognition.onnx"}));
  }
  // Packaged files win.
  ASSERT_TRUE(create_dirs(t.root / "res" / "resources").ok());
  for (const char* name : {"text-detection.onnx", "text-recognition.onnx"})
    ASSERT_TRUE(write_file(t.root / "res" / "resources" / name, "x").ok());
  t.ocr.loaded.clear();
  (void)ocr_region(t.app, png_b64(2, 2));
  // The files are expected in a "resources" folder below resource_dir, not in resource_dir itself.
  EXPECT_EQ(t.ocr.loaded, (std::vector<fs::path>{t.root / "res" / "resources" / "text-detection.onnx",
                                                 t.root / "res" / "resources" / "text-recognition.onnx"}));
  // The choice is made per file name: other.onnx is not packaged, so it falls back although the
  // two models beside it are found.
  EXPECT_EQ(ocr_model_path(t.app, "other.onnx"), t.root / "build-models" / "other.onnx");
}

TEST(Ocr, TextIsTrimmedAndCopiedOnlyWhenThereIsAny) {
  struct Case {
    std::string engine_text;
    std::string answer;
  };
  // Only the ends are trimmed; the inner line break and the double space stay. Text made of
  // whitespace alone becomes an empty answer.
  const Case cases[] = {
      {"Salom", "Salom"},
      {"\n  \tBirinchi qator\nIkkinchi  qator \n\n", "Birinchi qator\nIkkinchi  qator"},
      {"", ""},
      {" \n\t \n", ""},
  };
  for (const auto& c : cases) {
    OcrApp t;
    t.clipboard.text = "before";
    t.ocr.text = c.engine_text;
    auto r = ocr_region(t.app, png_b64(3, 3));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, c.answer);
    if (c.answer.empty()) {
      EXPECT_EQ(t.clipboard.text_sets, 0);
      // With nothing recognised, what the user had copied before must not be replaced by an empty
      // text.
      EXPECT_EQ(t.clipboard.text, "before");
    } else {
      EXPECT_EQ(t.clipboard.text_sets, 1);
      EXPECT_EQ(t.clipboard.text, c.answer);
    }
    EXPECT_EQ(t.ocr.alive, 0);  // nothing of the engine outlives the call
  }
}

TEST(Ocr, AClipboardFailureLeavesTheTextAnswered) {
  OcrApp t;
  RefusingClipboard refusing;
  t.app.clipboard = &refusing;
  t.ocr.text = "matn";
  auto r = ocr_region(t.app, png_b64(2, 2));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "matn");
  // The copy was attempted, so the successful answer above was given despite the failed clipboard.
  EXPECT_EQ(refusing.attempts, 1);

  // An application with no clipboard at all must answer the text as well.
  t.app.clipboard = nullptr;
  r = ocr_region(t.app, png_b64(2, 2));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "matn");
}

TEST(Ocr, TheEngineGetsTheColoursWithoutAlphaAndModelsAreLoadedOnEveryCall) {
  OcrApp t;
  t.ocr.text = "x";
  // Alpha starts at 0 here, so the first pixel is fully transparent. Its colour must still arrive
  // as (0, 100, 200), neither blended nor cleared.
  for (int call = 0; call < 2; ++call) ASSERT_TRUE(ocr_region(t.app, png_b64(3, 2, 0)).ok());
  EXPECT_EQ(t.ocr.width, 3u);
  EXPECT_EQ(t.ocr.height, 2u);
  std::vector<uint8_t> expected;
  // Three bytes per pixel, 18 for the 3 by 2 picture; the last pixel, i = 5, is (15, 105, 195).
  for (uint32_t i = 0; i < 6; ++i) expected.insert(expected.end(), {uint8_t(i * 3), uint8_t(100 + i), uint8_t(200 - i)});
  EXPECT_EQ(t.ocr.rgb, expected);
  // Two calls with two models each make four loads, so nothing is kept between calls.
  EXPECT_EQ(t.ocr.loaded.size(), 4u);
  EXPECT_EQ(t.ocr.alive, 0);
}

TEST(Ocr, TheCommandAnswersTheTextAndTheCommandLinePathLeavesTheClipboardAlone) {
  OcrApp t;
  t.ocr.text = " bir\nikki ";
  CommandTable table;
  register_all_commands(table, t.app);
  auto call = table.prepare("ocr_region", nlohmann::json{{"pngB64", png_b64(2, 2)}}, Caller{"editor"});
  ASSERT_TRUE(call.ok()) << call.error();
  auto answer = call->run();
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, nlohmann::ordered_json("bir\nikki"));
  EXPECT_EQ(t.clipboard.text, "bir\nikki");

  // The command above has already copied once. Resetting the counter makes the final check concern
  // recognise_picture_text alone.
  t.clipboard.text_sets = 0;
  auto png = base64_decode(png_b64(2, 2));
  // Takes the decoded PNG bytes, not base64, and trims the text in the same way.
  auto text = recognise_picture_text(t.app, *png);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "bir\nikki");
  EXPECT_EQ(t.clipboard.text_sets, 0);
}
