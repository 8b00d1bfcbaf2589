/*
 * Covers upload_image from the saved settings to the link on the clipboard, with the HTTP client,
 * clipboard and credential store replaced by fakes. The checks run in a fixed order: server
 * address, its scheme, token, payload; only then is a client created and one file part posted. The
 * answer is judged by its status first and its JSON second, and the clipboard is set only once a
 * usable link is there. Errors from the client, the request and the answer carry a prefix for the
 * failing step, which the tests compare.
 */
#include <gtest/gtest.h>

#include "core/commands.h"
#include "core/settings.h"
#include "outputs/upload.h"
#include "outputs/upload_address.h"
#include "unit/fakes.h"
#include "util/base64.h"

using namespace vorlek;
using vorlek::testing::TestApp;

namespace {

// Starts with the PNG signature but is no complete picture. The zero byte and 0xff would expose a
// step that treats the payload as text.
const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0xff, 7};

// Saves through persist_settings, so the token lands in the fake credential store and upload_image
// has to fetch it from there.
void configure(TestApp& t, const std::string& url, const std::string& token) {
  Settings s = default_settings(t.app.paths);
  s.server_url = url;
  s.server_token = token;
  ASSERT_TRUE(persist_settings(t.app, s).ok());
}

}  // namespace

// Blanks around the address and the slashes at its end go before /upload is added, while an inner
// path such as /api and the case of the scheme remain.
TEST(Upload, PostsThePictureAsOneFilePartToTheTrimmedUrlWithTheTrimmedToken) {
  struct Case {
    const char* server_url;
    const char* posted_to;
  };
  const Case cases[] = {
      {"https://up.example", "https://up.example/upload"},
      {"  https://up.example//  ", "https://up.example/upload"},
      {"\thttps://up.example/api/\n", "https://up.example/api/upload"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/upload"},
      {"HTTP://localhost:9000", "HTTP://localhost:9000/upload"},
      {"http://[::1]:8080", "http://[::1]:8080/upload"},
  };
  for (const auto& c : cases) {
    TestApp t;
    configure(t, c.server_url, "  s3cret \t");
    t.http.answer_with(200, R"({"url":"https://up.example/x1","slug":"x1"})");
    auto r = upload_image(t.app, base64_encode(kPng));
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(t.http.posts.size(), 1u) << c.server_url;
    const auto& post = t.http.posts[0];
    EXPECT_EQ(post.url, c.posted_to);
    EXPECT_EQ(post.token, "s3cret");
    EXPECT_EQ(post.part.name, "file");
    EXPECT_EQ(post.part.file_name, "vorlek.png");
    EXPECT_EQ(post.part.content_type, "image/png");
    EXPECT_EQ(post.part.bytes, kPng);
    EXPECT_EQ(post.timeout, std::chrono::seconds(30));
  }
}

// Rows with several faults show which check comes first: an empty address wins over an empty token
// and a bad payload, and so does a plain http address.
TEST(Upload, SettingsAndPayloadAreCheckedInOrderBeforeAnythingIsSent) {
  struct Case {
    const char* server_url;
    const char* token;
    std::string payload;
    std::string error;
  };
  const std::string good = base64_encode(kPng);
  const std::string bad = "iVBORw0KGgo";  // missing padding
  const std::string url_missing = "Server URL sozlanmagan (Sozlamalar → Cloud-link)";
  const std::string token_missing = "Server token sozlanmagan (Sozlamalar → Cloud-link)";
  const Case cases[] = {
      {"", "tok", good, url_missing},
      {"   ", "tok", good, url_missing},
      {"///", "tok", good, url_missing},
      {"  //  ", "tok", good, url_missing},
      {"", "", bad, url_missing},  // the URL first, even with no token and a bad payload
      {"http://up.example", "tok", good, kUploadNeedsHttps},
      {"http://up.example", "", bad, kUploadNeedsHttps},  // before the token and the payload
      {"up.example", "tok", good, kUploadNeedsHttps},
      {"https://up.example", "", good, token_missing},
      {"https://up.example", " \t ", bad, token_missing},
      {"https://up.example", "tok", bad, base64_decode(bad).error()},
  };
  for (const auto& c : cases) {
    TestApp t;
    configure(t, c.server_url, c.token);
    auto r = upload_image(t.app, c.payload);
    ASSERT_FALSE(r.ok()) << c.server_url;
    EXPECT_EQ(r.error(), c.error) << "url '" << c.server_url << "' token '" << c.token << "'";
    // Not even a client may be created while a check fails, so clients are counted apart from
    // posts.
    EXPECT_EQ(t.http.clients, 0);
    EXPECT_TRUE(t.http.posts.empty());
  }
}

TEST(Upload, TheTokenGoesOnlyOverTlsOrToThisMachine) {
  struct Case {
    const char* url;
    bool taken;
  };
  const Case cases[] = {
      {"https://up.example", true},
      {"HTTPS://Up.Example/api", true},
      {"http://127.0.0.1", true},
      {"http://127.45.6.7:8080/x", true},
      {"http://localhost", true},
      {"http://LOCALHOST:3000/api", true},
      {"http://[::1]", true},
      {"http://[0:0:0:0:0:0:0:1]:9000", true},
      {"http://up.example", false},
      {"http://192.168.1.10:8080", false},
      {"http://128.0.0.1", false},
      {"http://127.0.0.1.up.example", false},
      {"http://localhost.up.example", false},
      {"http://127.1", false},
      {"http://127.0.0.1@up.example", false},
      {"http://[::2]", false},
      {"http://[::1", false},
      {"ftp://127.0.0.1", false},
      {"up.example", false},
      {"httpx://up.example", false},
  };
  for (const auto& c : cases) EXPECT_EQ(upload_address_keeps_token_private(c.url), c.taken) << c.url;
}

TEST(Upload, APlainHttpServerIsRefusedWithoutAskingTheKeyring) {
  TestApp t;
  configure(t, "http://up.example", "tok");
  t.credentials.lookups = 0;
  auto r = upload_image(t.app, base64_encode(kPng));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Server URL https:// bilan boshlanishi kerak: token shifrlanmagan http orqali yuborilmaydi "
                       "(Sozlamalar → Cloud-link)");
  // The address is judged before the token is looked up, so a refused server causes no keyring
  // access.
  EXPECT_EQ(t.credentials.lookups, 0);
  EXPECT_TRUE(t.http.posts.empty());
}

TEST(Upload, TheTokenFromTheCredentialStoreIsTheOneSent) {
  TestApp t;
  configure(t, "https://up.example", "from-the-store");
  EXPECT_EQ(t.credentials.secret, "from-the-store");
  t.http.answer_with(201, R"({"url":"https://up.example/a","slug":"a"})");
  ASSERT_TRUE(upload_image(t.app, base64_encode(kPng)).ok());
  EXPECT_EQ(t.http.posts.at(0).token, "from-the-store");
}

TEST(Upload, ClientAndRequestFailuresCarryTheirPrefix) {
  {
    TestApp t;
    configure(t, "https://up.example", "tok");
    t.http.refuse_client = "no TLS backend";
    auto r = upload_image(t.app, base64_encode(kPng));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "http klient: no TLS backend");
  }
  {
    TestApp t;
    configure(t, "https://up.example", "tok");
    t.http.answer = err("Operation timed out after 30000 milliseconds");
    auto r = upload_image(t.app, base64_encode(kPng));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "yuklash so'rovi: Operation timed out after 30000 milliseconds");
    EXPECT_EQ(t.clipboard.text_sets, 0);
    EXPECT_TRUE(t.log.empty()) << "an upload writes no diagnostics";
  }
}

// The message joins the code, its standard reason phrase and the body; 199 and 599 have no phrase,
// so the number stands alone. Bytes that are not UTF-8 become U+FFFD, as 0xff does in the 404 row,
// which keeps the message valid text.
TEST(Upload, AnswersOutside2xxBecomeStatusAndBodyText) {
  struct Case {
    long status;
    // The body is a Result of its own, because a status can arrive even though reading the body
    // failed.
    Result<std::vector<uint8_t>> body;
    std::string error;
  };
  auto bytes = [](const std::string& s) { return Result<std::vector<uint8_t>>(std::vector<uint8_t>(s.begin(), s.end())); };
  const std::string html = "<html><body><h1>413 Request Entity Too Large</h1></body></html>";
  const Case cases[] = {
      {413, bytes(html), "server 413 Payload Too Large: " + html},
      {404, bytes("no \xff such"), "server 404 Not Found: no \xEF\xBF\xBD such"},
      {500, err("connection reset"), "server 500 Internal Server Error: "},  // unreadable counts as empty
      {302, bytes(""), "server 302 Found: "},
      {199, bytes("early"), "server 199: early"},
      {599, bytes("odd"), "server 599: odd"},
  };
  for (const auto& c : cases) {
    TestApp t;
    configure(t, "https://up.example", "tok");
    t.http.answer = HttpResponse{c.status, c.body};
    auto r = upload_image(t.app, base64_encode(kPng));
    ASSERT_FALSE(r.ok()) << c.status;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(t.clipboard.text_sets, 0);
  }
}

TEST(Upload, A2xxAnswerThatIsNotTheExpectedJsonFails) {
  struct Case {
    Result<std::vector<uint8_t>> body;
    const char* why;
  };
  auto bytes = [](const std::string& s) { return Result<std::vector<uint8_t>>(std::vector<uint8_t>(s.begin(), s.end())); };
  // Raw strings keep the backslash, so the \n in one link is a JSON escape and turns into a line
  // break only when parsed. The javascript row needs the delimiter j because its text contains )"
  // and would end a plain raw string early.
  const Case cases[] = {
      {bytes(R"({"url":"https://up.example/a"})"), "missing field `slug`"},
      {bytes(R"({"slug":"a"})"), "missing field `url`"},
      {bytes(R"({"url":"https://up.example/a","slug":7})"), "field `slug` is not a string"},
      {bytes(R"(["https://up.example/a","a"])"), "the answer is not a JSON object"},
      {bytes("<html>ok</html>"), "the answer is not JSON"},
      {bytes(""), "the answer is not JSON"},
      {bytes(R"j({"url":"javascript:alert(1)","slug":"a"})j"), "field `url` is not an http(s) link"},
      {bytes(R"({"url":"file:///etc/passwd","slug":"a"})"), "field `url` is not an http(s) link"},
      {bytes(R"({"url":"https://","slug":"a"})"), "field `url` is not an http(s) link"},
      {bytes(R"({"url":"https://up.example/a\nrm -rf ~","slug":"a"})"), "field `url` is not an http(s) link"},
      {err("transfer closed with 10 bytes remaining"), "transfer closed with 10 bytes remaining"},
  };
  for (const auto& c : cases) {
    TestApp t;
    configure(t, "https://up.example", "tok");
    t.http.answer = HttpResponse{200, c.body};
    auto r = upload_image(t.app, base64_encode(kPng));
    ASSERT_FALSE(r.ok()) << c.why;
    // Only the beginning is compared, so further detail may follow the reason.
    EXPECT_EQ(r.error().rfind(std::string("javob o'qish: ") + c.why, 0), 0u) << r.error();
    EXPECT_EQ(t.clipboard.text_sets, 0);
  }
}

TEST(Upload, TheLinkGoesToTheClipboardAndExtraKeysAreIgnored) {
  TestApp t;
  configure(t, "https://up.example", "tok");
  // The key order is reversed and views is extra, so the fields must be found by name. The
  // upper-case scheme is accepted and passed on unchanged.
  t.http.answer_with(201, R"({"slug":"k3","views":0,"url":"HTTPS://up.example/k3"})");
  auto r = upload_image(t.app, base64_encode(kPng));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->url, "HTTPS://up.example/k3");
  EXPECT_EQ(r->slug, "k3");
  EXPECT_EQ(t.clipboard.text, "HTTPS://up.example/k3");
  EXPECT_EQ(upload_result_json(*r).dump(), R"({"url":"HTTPS://up.example/k3","slug":"k3"})");
}

TEST(Upload, AClipboardThatRefusesDoesNotLoseTheLink) {
  // Declared before the TestApp, so it outlives the app that holds a pointer to it. The server has
  // already answered with the link when the clipboard is tried, so a refusal there must not turn
  // the upload into a failure.
  struct RefusingClipboard : vorlek::testing::FakeClipboard {
    Status set_text(const std::string&) override { return err("no clipboard"); }
  } refusing;
  TestApp t;
  t.app.clipboard = &refusing;
  configure(t, "https://up.example", "tok");
  t.http.answer_with(200, R"({"url":"https://up.example/a","slug":"a"})");
  auto r = upload_image(t.app, base64_encode(kPng));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->url, "https://up.example/a");
}

TEST(Upload, TheCommandRunsBesideTheQueueAndAnswersTheResult) {
  TestApp t;
  CommandTable table;
  // The table is filled before the settings are saved, so the command must read them when it runs.
  register_all_commands(table, t.app);
  configure(t, "https://up.example", "tok");
  t.http.answer_with(200, R"({"url":"https://up.example/a","slug":"a"})");
  auto call = table.prepare("upload_image", {{"pngB64", base64_encode(kPng)}}, Caller{"editor"});
  ASSERT_TRUE(call.ok()) << call.error();
  // Background keeps a slow request from holding up the queued commands, as a post has a timeout
  // of 30 seconds.
  EXPECT_EQ(call->run_on, RunOn::Background);
  auto answer = call->run();
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->dump(), R"({"url":"https://up.example/a","slug":"a"})");
}
