// The updater's Linux pieces: the download over loopback, and installing a package into a
// per-user prefix (the packages here are small trees whose bin/vorlek is a script).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/linux/network/curl_downloader.h"
#include "platform/linux/network/self_update.h"
#include "x11/loopback_http_server.h"

using namespace vorlek;
using namespace vorlek::linux_platform;
using vorlek::testing::LoopbackHttpServer;
namespace fs = std::filesystem;

namespace {

// The length normally follows the body, with npos standing for "not given". Another value makes
// the header disagree with the body: reply("200 OK", "half", 1000) promises 1000 bytes and holds
// only 4.
std::string reply(const std::string& status_line, const std::string& body, size_t announced = std::string::npos) {
  const size_t length = announced == std::string::npos ? body.size() : announced;
  return "HTTP/1.1 " + status_line + "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Folders come first because an ofstream creates none. The stream is a temporary, so the text is
// flushed and the file closed before the permissions are set. For "1.1.0" the script prints
// "Vorlek 1.1.0", the text the tests look for.
void write_script(const fs::path& path, const std::string& version) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\necho 'Vorlek " << version << "'\n";
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Starts each test with 1.0.0 installed under a folder named after the process id, so test
// processes running at once do not meet. Tests within one process share that path, hence the
// deletion in TearDown. The paths build on one another: root must stay declared before prefix, and
// prefix before exe.
class SelfUpdate : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("vorlek-self-update-" + std::to_string(::getpid()));
  fs::path prefix = root / "prefix";
  fs::path exe = prefix / "bin" / "vorlek";
  void SetUp() override {
    write_script(exe, "1.0.0");
    // A neighbour in the same bin folder, to show that switching the binary leaves other files
    // alone.
    std::ofstream(prefix / "bin" / "other-program") << "not ours";
  }
  void TearDown() override { fs::remove_all(root); }

  /// A package whose top folder holds bin/vorlek saying `version` and a data file.
  std::vector<uint8_t> package(const std::string& version) {
    const fs::path tree = root / ("tree-" + version);
    const fs::path top = tree / ("vorlek-" + version + "-linux-x86_64");
    write_script(top / "bin" / "vorlek", version);
    fs::create_directories(top / "share" / "vorlek");
    std::ofstream(top / "share" / "vorlek" / "data.txt") << version;
    const fs::path archive = root / ("p-" + version + ".tar.gz");
    // tar changes into the tree first, so the temporary path does not end up in the entry names.
    // ASSERT cannot be used here, as it returns without a value.
    EXPECT_EQ(std::system(("tar -czf '" + archive.string() + "' -C '" + tree.string() + "' .").c_str()), 0);
    const std::string bytes = read_text(archive);
    return {bytes.begin(), bytes.end()};
  }
};

}  // namespace

TEST(CurlDownloader, WholeBodiesOnlyWithinTheCap) {
  CurlDownloader d;
  {
    LoopbackHttpServer server(reply("200 OK", "manifest"));
    auto r = d.fetch(server.base_url() + "/vorlek/latest.json", 100, std::chrono::seconds(10));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(std::string(r->begin(), r->end()), "manifest");
  }
  // Each row pairs a reply with a piece of the error it must cause. An empty piece is found in any
  // string at position 0, so that row demands only a failure.
  const struct {
    std::string reply;
    size_t cap;
    const char* error_part;
  } refused[] = {
      {reply("404 Not Found", "x"), 100, "HTTP 404"},
      {reply("200 OK", std::string(200, 'x')), 100, "100 baytdan katta"},
      {reply("200 OK", "half", 1000), 100, ""},  // cut short: any error
      {reply("302 Found", ""), 100, "HTTP 302"},
  };
  for (const auto& c : refused) {
    LoopbackHttpServer server(c.reply);
    auto r = d.fetch(server.base_url() + "/x", c.cap, std::chrono::seconds(10));
    ASSERT_FALSE(r.ok()) << c.reply;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << r.error();
  }
}

TEST_F(SelfUpdate, ANewerPackageIsSwitchedInAndThePreviousBinaryKept) {
  // The arguments are the archive's bytes, the version it should hold, the version now running and
  // the binary to replace.
  ASSERT_TRUE(install_update_package(package("1.1.0"), "1.1.0", "1.0.0", exe).ok());
  EXPECT_NE(read_text(exe).find("Vorlek 1.1.0"), std::string::npos);
  EXPECT_NE(read_text(prefix / "bin" / "vorlek.previous").find("Vorlek 1.0.0"), std::string::npos);
  EXPECT_EQ(read_text(prefix / "share" / "vorlek" / "data.txt"), "1.1.0");
  EXPECT_EQ(read_text(prefix / "bin" / "other-program"), "not ours");
  EXPECT_FALSE(fs::exists(prefix / ".vorlek-update"));
}

TEST_F(SelfUpdate, RefusalsLeaveTheInstallationAsItWas) {
  const std::string before = read_text(exe);
  // package() writes beside the prefix, not into it, so building the rows does not disturb what
  // the loop checks. The first row offers 1.2.0 as 1.3.0 while 1.0.0 runs: both are newer, which
  // leaves the mismatch as the ground for refusal.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string expected, running, error_part;
  } refused[] = {
      {"version inside differs", package("1.2.0"), "1.3.0", "1.0.0", "mos emas"},
      {"not newer", package("0.9.0"), "0.9.0", "1.0.0", "yangi emas"},
      {"same version", package("1.0.0"), "1.0.0", "1.0.0", "yangi emas"},
      {"not an archive", {'n', 'o', 'p', 'e'}, "1.1.0", "1.0.0", "paketni ochish"},
  };
  for (const auto& c : refused) {
    auto st = install_update_package(c.bytes, c.expected, c.running, exe);
    ASSERT_FALSE(st.ok()) << c.what;
    EXPECT_NE(st.error().find(c.error_part), std::string::npos) << c.what << ": " << st.error();
    EXPECT_EQ(read_text(exe), before) << c.what;
    EXPECT_FALSE(fs::exists(prefix / "bin" / "vorlek.previous")) << c.what;
    EXPECT_FALSE(fs::exists(prefix / "share")) << c.what;
    EXPECT_FALSE(fs::exists(prefix / ".vorlek-update")) << c.what;
  }
}

TEST(SelfUpdateSystem, AnInstallationFromThePackageIsNeverTouched) {
  for (const char* exe : {"/usr/bin/vorlek", "/opt/vorlek/vorlek"}) {
    // 9.0.0 is newer than 1.0.0 and the package is empty, yet the error must be exactly the system
    // text: the location decides, not the version or the bytes.
    auto st = install_update_package({}, "9.0.0", "1.0.0", exe);
    ASSERT_FALSE(st.ok()) << exe;
    EXPECT_EQ(st.error(), kSystemInstallText) << exe;
  }
}
