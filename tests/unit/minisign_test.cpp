// The verifier is checked against signatures made by the minisign tool itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "util/minisign.h"

using namespace vorlek;
namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Returns the status of std::system, so 0 means the tool ran and succeeded. A missing minisign
// program gives a non-zero status and fails the caller's expectation.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A key pair in a folder of its own. The secret key stays on disk because every sign call passes
// its path to the tool.
struct Signer {
  fs::path dir;
  std::string public_key;
  explicit Signer(const fs::path& d) : dir(d) {
    fs::create_directories(dir);
    // -W makes a key without a password, so the tool does not stop to ask for one. EXPECT is used
    // because ASSERT returns from the function and cannot stand in a constructor.
    EXPECT_EQ(run("minisign -G -W -f -p '" + (dir / "key.pub").string() + "' -s '" + (dir / "key.sec").string() + "'"), 0);
    public_key = read_text(dir / "key.pub");
  }
  // Signs `file`; `legacy` makes the plain Ed25519 form instead of the pre-hashed one.
  std::string sign(const fs::path& file, bool legacy = false) {
    // The text after -t becomes the trusted comment, which a successful verification returns.
    // Signing the same file again replaces its .minisig, so the content is handed back as a string
    // and earlier signatures survive.
    const std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + (dir / "key.sec").string() +
                            "' -m '" + file.string() + "' -x '" + file.string() + ".minisig' -t 'vorlek 1.2.3'";
    EXPECT_EQ(run(cmd), 0);
    return read_text(file.string() + ".minisig");
  }
};

class MinisignTest : public ::testing::Test {
 protected:
  // The process id keeps test runs at the same time apart. TearDown removes the whole tree, secret
  // keys included.
  fs::path root = fs::temp_directory_path() / ("vorlek-minisign-" + std::to_string(::getpid()));
  void TearDown() override { fs::remove_all(root); }
};

// Folds a key that does not parse into the same Result, so callers look at a single error. The
// value on success is the trusted comment.
Result<std::string> verify(const std::string& public_key, const std::string& signature, const std::string& message) {
  auto key = parse_minisign_public_key(public_key);
  if (!key) return err(key.error());
  return verify_minisign(*key, signature, reinterpret_cast<const uint8_t*>(message.data()), message.size());
}

}  // namespace

TEST_F(MinisignTest, SignaturesOfTheMinisignTool) {
  Signer signer(root / "a");
  Signer other(root / "b");
  const std::string message = "package bytes\n" + std::string(100000, 'x');
  const fs::path file = root / "package.tar.gz";
  // The folder root exists by now only because the Signer constructors created root/a and root/b
  // with their parents.
  write_text(file, message);
  const std::string prehashed = signer.sign(file);
  const std::string legacy = signer.sign(file, true);
  const std::string by_other = other.sign(file);

  auto ok = verify(signer.public_key, prehashed, message);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(*ok, "vorlek 1.2.3");
  EXPECT_TRUE(verify(signer.public_key, legacy, message).ok());
  // Only the key's base64 line, as a build setting holds it.
  const std::string key_line = signer.public_key.substr(signer.public_key.find('\n') + 1);
  EXPECT_TRUE(verify(key_line, prehashed, message).ok());

  std::string tampered_comment = prehashed;
  // The replacement has the same 12 characters, so the file keeps its layout. The package
  // signature still matches, and only the second signature, which covers the comment, can reveal
  // the change.
  tampered_comment.replace(tampered_comment.find("vorlek 1.2.3"), 12, "vorlek 9.9.9");

  // Every row departs from a valid pair in one respect and names the exact error. A signature by
  // another key is told apart from altered bytes, and a damaged signature file from both.
  const struct {
    const char* what;
    std::string signature;
    std::string message;
    const char* error;
  } refused[] = {
      {"altered package", prehashed, message + "!", "imzo mos kelmadi"},
      {"truncated package", prehashed, message.substr(0, message.size() / 2), "imzo mos kelmadi"},
      {"altered package, legacy form", legacy, "other", "imzo mos kelmadi"},
      {"another key", by_other, message, "imzo boshqa kalit bilan qo'yilgan"},
      {"trusted comment changed", tampered_comment, message, "imzoning ishonchli izohi buzilgan"},
      {"cut signature file", prehashed.substr(0, prehashed.size() / 2), message, "imzo fayli buzilgan"},
      {"empty signature", "", message, "imzo fayli buzilgan"},
  };
  for (const auto& c : refused) {
    auto r = verify(signer.public_key, c.signature, c.message);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
}

TEST(MinisignKey, MalformedKeysAreRefused) {
  // Covers an empty text, a comment with no key line after it, base64 too short for a key, and
  // text that is not base64.
  for (const char* bad : {"", "untrusted comment: x\n", "RWQ", "not base64 at all!"})
    EXPECT_FALSE(parse_minisign_public_key(bad).ok()) << bad;
}
