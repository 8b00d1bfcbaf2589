/*
 * Sends a small PNG through the curl client to a loopback server that gives a canned reply, then
 * checks both sides: what the client returned and what the server recorded. An outcome has two
 * levels. The outer result fails when there is no HTTP answer, while the body inside a good answer
 * can fail by itself and leave the status usable. Each test sets up its own service and server,
 * and the post helper folds a failure to make the client into the same result.
 */
#include <gtest/gtest.h>

#include "platform/linux/network/curl_http_client.h"
#include "x11/loopback_http_server.h"

using namespace vorlek;
using vorlek::linux_platform::CurlHttpService;
using vorlek::testing::LoopbackHttpServer;

namespace {

// After the PNG signature come a zero byte, 0xff and two dashes. With the line breaks in the
// signature, these are the bytes that text handling or a careless search for the boundary would
// damage.
const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0xff, '-', '-', 7};

FilePart png_part() { return FilePart{"file", "vorlek.png", "image/png", kPng}; }

// Content-Length is taken from the body, so the two agree. The extra text goes right before the
// blank line that ends the headers, so it has to be whole header lines, each with its own CRLF.
std::string reply(const std::string& status_line, const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 " + status_line + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

Result<HttpResponse> post(CurlHttpService& http, const std::string& url, const std::string& token = "tok",
                          std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  auto client = http.make_client(timeout);
  if (!client) return err(client.error());
  return (*client)->post_file(url, token, png_part());
}

// An unreadable body becomes a marker text with its error, so a comparison fails with the reason
// in view.
std::string body_text(const HttpResponse& r) {
  return r.body ? std::string(r.body->begin(), r.body->end()) : "<unreadable: " + r.body.error() + ">";
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa", at 0 and at 1.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(CurlHttpClient, PostsOneMultipartFilePartWithTheBearerToken) {
  LoopbackHttpServer server(reply("201 Created", R"({"url":"http://x/a","slug":"a"})"));
  CurlHttpService http;
  auto r = post(http, server.base_url() + "/upload", "s3cret");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(body_text(*r), R"({"url":"http://x/a","slug":"a"})");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& req = requests[0];
  const auto head_end = req.find("\r\n\r\n");
  const std::string head = req.substr(0, head_end);
  const std::string body = req.substr(head_end + 4);
  // Searching backwards from position 0 can match only at the start, which makes this a "starts
  // with" check.
  EXPECT_EQ(req.rfind("POST /upload HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nAuthorization: Bearer s3cret\r\n"), std::string::npos) << head;
  // With an Expect header the client would hold the body back for an interim answer from the
  // server.
  EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
  const auto type_at = head.find("\r\nContent-Type: multipart/form-data; boundary=");
  ASSERT_NE(type_at, std::string::npos) << head;
  const auto boundary_at = type_at + std::string("\r\nContent-Type: multipart/form-data; boundary=").size();
  // The header gives the bare boundary. In the body each delimiter has "--" in front of it, and
  // the closing one has "--" after it as well, so a single part gives two matches.
  const std::string boundary = "--" + head.substr(boundary_at, head.find("\r\n", boundary_at) - boundary_at);

  EXPECT_EQ(count(body, boundary), 2u) << "one part and the closing delimiter";
  EXPECT_NE(body.find("Content-Disposition: form-data; name=\"file\"; filename=\"vorlek.png\"\r\n"), std::string::npos)
      << body;
  const std::string part_head_end = "Content-Type: image/png\r\n\r\n";
  const auto content_at = body.find(part_head_end);
  ASSERT_NE(content_at, std::string::npos) << body;
  // Cut by the known length and not at the next line break, since the picture itself contains line
  // breaks and dashes.
  const std::string content = body.substr(content_at + part_head_end.size(), kPng.size());
  EXPECT_EQ(std::vector<uint8_t>(content.begin(), content.end()), kPng);
  // Comparing the whole remainder shows that nothing follows the picture but the closing
  // delimiter.
  EXPECT_EQ(body.substr(content_at + part_head_end.size() + kPng.size()), "\r\n" + boundary + "--\r\n");
}

TEST(CurlHttpClient, AnyStatusIsAnAnswerAndRedirectsAreNotFollowed) {
  struct Case {
    std::string reply;
    long status;
    std::string body;
  };
  // The redirect points to another port, so a client that followed it would not come back with the
  // 302 expected here.
  const Case cases[] = {
      {reply("413 Payload Too Large", "<html>too big</html>"), 413, "<html>too big</html>"},
      {reply("302 Found", "", "Location: http://127.0.0.1:9/elsewhere\r\n"), 302, ""},
      {reply("500 Oops", "x"), 500, "x"},
  };
  for (const auto& c : cases) {
    LoopbackHttpServer server(c.reply);
    CurlHttpService http;
    auto r = post(http, server.base_url() + "/upload");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(body_text(*r), c.body);
    // A single request also rules out a retry after an error status.
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

TEST(CurlHttpClient, ABodyThatDoesNotArriveWholeIsUnreadableButTheStatusStands) {
  {
    // The header promises 100 bytes, but the connection closes after the 6 bytes of {"url".
    LoopbackHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"url\"");
    CurlHttpService http;
    auto r = post(http, server.base_url() + "/upload");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->status, 200);
    EXPECT_FALSE(r->body.ok());
  }
  {
    LoopbackHttpServer server(reply("200 OK", std::string(64, 'x')));
    // The reply is complete this time, but its 64 bytes exceed the 16 the service accepts.
    CurlHttpService http(/*max_body=*/16);
    auto r = post(http, server.base_url() + "/upload");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->status, 200);
    ASSERT_FALSE(r->body.ok());
    EXPECT_EQ(r->body.error(), "javob 16 baytdan katta");
  }
}

TEST(CurlHttpClient, NoAnswerIsAnError) {
  CurlHttpService http;
  {
    LoopbackHttpServer silent("");
    // The server sends nothing back, so the client's own 300 ms limit has to end the wait.
    auto r = post(http, silent.base_url() + "/upload", "tok", std::chrono::milliseconds(300));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
  }
  std::string closed_url;
  { closed_url = LoopbackHttpServer("").base_url(); }  // the port is free again: nobody listens
  auto refused = post(http, closed_url + "/upload");
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(refused.error().empty());
}

TEST(CurlHttpClient, OnlyWebUrlsAndSingleLineTokensAreSent) {
  // The server is up and would answer 200, so a refusal below comes from the client.
  LoopbackHttpServer server(reply("200 OK", "{}"));
  CurlHttpService http;
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/upload", "gopher://127.0.0.1/"}) {
    auto r = post(http, url);
    EXPECT_FALSE(r.ok()) << url;
  }
  // Put into the header as it is, the line break would end the Authorization line and start a
  // header of the token's choosing.
  auto injected = post(http, server.base_url() + "/upload", "s3cret\r\nX-Injected: 1");
  ASSERT_FALSE(injected.ok());
  EXPECT_EQ(injected.error().find("s3cret"), std::string::npos) << "the token never shows in an error";
  EXPECT_TRUE(server.requests().empty());
}
