/*
 * Checks how the last selected region is stored as a JSON file in the configuration folder and
 * read back. Each test uses a fresh TestApp, so no file exists until the test makes one, either
 * through set_last_region or by writing the text directly. A missing or invalid file reads as no
 * region, while a failed write is reported as an error.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/last_region.h"
#include "unit/fakes.h"
#include "util/files.h"

using namespace vorlek;
using vorlek::testing::TestApp;

TEST(LastRegion, NoFileIsNone) {
  TestApp t;
  EXPECT_FALSE(get_last_region(t.app).has_value());
}

TEST(LastRegion, WritesNineLinesAndReadsBack) {
  TestApp t;
  const LastRegion r{"overlay-1", 10, 20, 0, 40, 1920, 1080};  // zero width is stored as is
  ASSERT_TRUE(set_last_region(t.app, r).ok());
  // The exact text fixes the key order, the two-space indent and the absence of a final newline.
  EXPECT_EQ(*read_text_file(last_region_path(t.app)),
            "{\n  \"label\": \"overlay-1\",\n  \"x\": 10,\n  \"y\": 20,\n  \"width\": 0,\n  \"height\": 40,\n"
            "  \"phys_width\": 1920,\n  \"phys_height\": 1080\n}");
  EXPECT_EQ(get_last_region(t.app), r);
}

TEST(LastRegion, ReadingRules) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Unknown keys and any key order are accepted. A negative or fractional number, a missing or
  // repeated key, a wrong type, or a value beyond 32 bits (4294967296 is 2^32) makes the whole
  // file read as none.
  const Case cases[] = {
      {R"({"phys_height":9,"extra":[1],"label":"overlay-0","x":1,"y":2,"width":3,"height":4,"phys_width":8})", true},
      {R"({"label":"overlay-0","x":-5,"y":2,"width":3,"height":4,"phys_width":8,"phys_height":9})", false},
      {R"({"label":"overlay-0","x":1,"y":2,"width":1.5,"height":4,"phys_width":8,"phys_height":9})", false},
      {R"({"x":1,"y":2,"width":3,"height":4,"phys_width":8,"phys_height":9})", false},
      {R"({"label":"a","label":"b","x":1,"y":2,"width":3,"height":4,"phys_width":8,"phys_height":9})", false},
      {R"({"label":"overlay-0","x":4294967296,"y":2,"width":3,"height":4,"phys_width":8,"phys_height":9})", false},
      {R"({"label":7,"x":1,"y":2,"width":3,"height":4,"phys_width":8,"phys_height":9})", false},
  };
  for (const auto& c : cases) {
    TestApp t;
    std::filesystem::create_directories(*t.app.paths.config_dir);
    // The temporary stream closes at the end of this statement, so the text is on file before it
    // is read. It would not create a missing folder, hence the line above.
    std::ofstream(last_region_path(t.app)) << c.text;
    EXPECT_EQ(get_last_region(t.app).has_value(), c.valid) << c.text;
  }
}

TEST(LastRegion, WriteFailureText) {
  TestApp t;
  std::filesystem::create_directories(last_region_path(t.app));  // a folder in the file's place
  auto st = set_last_region(t.app, LastRegion{"overlay-0", 0, 0, 1, 1, 2, 2});
  ASSERT_FALSE(st.ok());
  // rfind with position 0 tests for a prefix; the text after it is left open.
  EXPECT_EQ(st.error().rfind("last_region saqlash: ", 0), 0u) << st.error();
}
