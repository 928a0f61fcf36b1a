// The web module over real sockets: routing, MIME types, built-in resources and answer rules.

#include "web/web_data_module.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "web/resources.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::TTestClient;

// A path that can't be opened gives an empty string, not an error, so a caller that compares file
// contents has to check for emptiness first.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// googletest builds a new fixture for each test, so routes that one test adds to the dispatcher,
// and the state of its server, don't reach the next test.
class WebModuleTest : public ::testing::Test {
 protected:
  // Port 0 asks the system for a free port, which keeps parallel runs from colliding. The number
  // actually taken is read back through Port().
  void SetUp() override { Module.HTTPServer.Start(0); }
  uint16_t Port() const { return Module.HTTPServer.LocalPort(); }

  // Module is given a pointer to Queue, so Queue must be declared first: members are built in
  // declaration order and destroyed in reverse, and the queue thus outlives the module.
  TCircularBuffer Queue{10};
  TWebDataModule Module{&Queue};
};

// The requests run one after another over a single connection, so a wrongly framed answer would
// also upset the case behind it. /INFO.HTML shows that paths match in any letter case, and the
// ?v=4.7.0 of the font that a query plays no part in finding the resource.
TEST_F(WebModuleTest, ResourcesGoOutWithTheirTypeAndTheBuildTime) {
  struct Case {
    const char* Path;
    const char* Type;
    const char* Resource;
  };
  const Case cases[] = {
      {"/logo.png", "image/x-png", "DATA_APPPNG"},
      {"/favicon.ico", "image/x-icon", "DATA_APPICO"},
      {"/kestrova.js", "text/javascript", "DATA_KESTROVAJS"},
      {"/kestrova.css", "text/css", "DATA_KESTROVACSS"},
      {"/info.html", "text/html", "DATA_INFO"},
      {"/INFO.HTML", "text/html", "DATA_INFO"},
      {"/jquery.min.js", "text/javascript", "DATA_JQUERY"},
      {"/mustache.min.js", "text/javascript", "DATA_MUSTACHE"},
      {"/bootstrap-filestyle.min.js", "text/javascript", "DATA_FILESTYLE"},
      {"/bootstrap/js/bootstrap.min.js", "text/javascript", "DATA_BOOTSJS"},
      {"/bootstrap/css/bootstrap.min.css", "text/css", "DATA_BOOTSCSS"},
      {"/bootstrap/css/bootstrap-theme.min.css", "text/css", "DATA_BOOTSCSSO"},
      {"/font-awesome/css/font-awesome.min.css", "text/css", "DATA_FONTACSS"},
      {"/font-awesome/fonts/fontawesome-webfont.woff?v=4.7.0", "application/font-woff", "DATA_FONTAWOFF"},
  };
  TTestClient client(Port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const auto answer = client.Request("GET", c.Path);
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Header("Content-Type"), c.Type);
    // Resources have no file time of their own; the fixed build time stands in for it and is the
    // same for each of them.
    EXPECT_EQ(answer.Header("Last-Modified"), "Sun, 24 Mar 2024 13:18:56 GMT");
    EXPECT_EQ(answer.Body, LoadResourceText(c.Resource));
  }
}

TEST_F(WebModuleTest, BrowserLibrariesAreTheDistributionFiles) {
  // The expected bytes come from the installed npm packages under the source tree, so these must
  // be present when the test runs.
  const std::string root = std::string(KESTROVA_SOURCE_DIR) + "/node_modules/";
  const std::pair<const char*, const char*> files[] = {
      {"/jquery.min.js", "jquery/dist/jquery.min.js"},
      {"/font-awesome/fonts/fontawesome-webfont.woff", "font-awesome/fonts/fontawesome-webfont.woff"},
      {"/bootstrap-filestyle.min.js", "bootstrap-filestyle/src/bootstrap-filestyle.min.js"},
  };
  TTestClient client(Port());
  for (const auto& [path, file] : files) {
    const auto answer = client.Request("GET", path);
    const std::string expected = ReadFile(root + file);
    // Stops with the file's name when the package file is absent; otherwise the comparison below
    // would be made against an empty text.
    ASSERT_FALSE(expected.empty()) << file;
    EXPECT_EQ(answer.Body, expected) << path;
  }
  // Pins the release of the embedded library, which the byte comparison alone would not: both
  // sides could move to another release together.
  EXPECT_NE(LoadResourceText("DATA_JQUERY").find("v3.2.1"), std::string::npos);
}

TEST_F(WebModuleTest, HeadSendsTheHeadersWithoutBody) {
  TTestClient client(Port());
  const auto answer = client.Request("HEAD", "/info.html");
  EXPECT_EQ(answer.Status, 200);
  // HEAD has to state the length that GET would send, although no body follows. The client skips
  // the body for HEAD, so stray body bytes would end up in front of the next status line.
  EXPECT_EQ(answer.Header("Content-Length"), std::to_string(LoadResourceText("DATA_INFO").size()));
  // The connection stays usable: the next answer starts right after the header.
  EXPECT_EQ(client.Request("GET", "/kestrova.css").Status, 200);
}

TEST_F(WebModuleTest, UnknownPathsGetTheErrorPageAndTheConnectionCloses) {
  // Near misses of real names count as unknown too: a known page inside another folder, a doubled
  // slash at the end, and a slash behind a file name.
  for (const char* path : {"/nothing", "/x/pc.html", "/api/videos//", "/info.html/"}) {
    SCOPED_TRACE(path);
    // Each path needs its own connection, because the server closes it after the error page.
    TTestClient client(Port());
    const auto answer = client.Request("GET", path);
    EXPECT_EQ(answer.Status, 404);
    EXPECT_EQ(answer.Header("Content-Type"), "text/html");
    EXPECT_EQ(answer.Header("Connection"), "close");
    EXPECT_NE(answer.Body.find("Error 404"), std::string::npos);
    EXPECT_NE(answer.Body.find("File not found"), std::string::npos);
    EXPECT_TRUE(client.WaitClosed());
  }
}

// An unusual method gets a plain 200 answer even for a path that doesn't exist (TRACE /nothing),
// while GET /button and HEAD /api/images end in 404: with these methods the path is looked up and
// nothing fits.
TEST_F(WebModuleTest, MethodsOutsideTheRouteTableGetTheDefaultAnswer) {
  struct Case {
    const char* Method;
    const char* Path;
    int Status;
  };
  const Case cases[] = {
      {"OPTIONS", "/info.html", 200}, {"TRACE", "/nothing", 200}, {"BREW", "/info.html", 200},
      {"GET", "/button", 404},        {"HEAD", "/api/images", 404}, {"PUT", "/info.html", 200},
      {"DELETE", "/kestrova.css", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Method) + " " + c.Path);
    // A 404 closes its connection, so the cases can't share one.
    TTestClient client(Port());
    const auto answer = client.Request(c.Method, c.Path);
    EXPECT_EQ(answer.Status, c.Status);
    // The generated page is compared for these three methods; for the others the status is enough
    // here.
    if (std::string(c.Method) == "OPTIONS" || std::string(c.Method) == "TRACE" || std::string(c.Method) == "BREW") {
      EXPECT_EQ(answer.Body, "<HTML><BODY><B>200 OK</B></BODY></HTML>");
      EXPECT_EQ(answer.Header("Content-Type"), "text/html; charset=utf-8");
    }
  }
}

// Handlers registered here describe an answer in the response object, and the server completes it:
// default type and character set, a page for an empty body, a 500 for an exception. Registering
// with hcUnknown doesn't tie a route to one method; in this file such routes answer GET, HEAD and
// PUT. The requests share one connection, so each answer must end exactly where its header says.
TEST_F(WebModuleTest, AnswerRulesForHandlers) {
  // Extra routes after the table; their paths match none of its patterns.
  Module.Dispatcher.AddEventRoute("/t/throw", [](TWebContext&, TWebRequest&, TWebResponse& r) {
    // This text is already set when the exception leaves the handler. It must not reach the
    // client: the body is replaced by the exception's message, whose two UTF-8 bytes have to
    // arrive unchanged.
    r.SetText("partial");
    throw std::runtime_error("handler failed: \xC3\xA4");
  }, THTTPCommand::hcUnknown);
  Module.Dispatcher.AddEventRoute("/t/text", [](TWebContext&, TWebRequest&, TWebResponse& r) { r.SetText("hello"); },
                                  THTTPCommand::hcUnknown);
  Module.Dispatcher.AddEventRoute("/t/latin", [](TWebContext&, TWebRequest&, TWebResponse& r) {
    r.SetText("x");
    // A character set chosen by the handler replaces the default utf-8, while the media type stays
    // text/html.
    r.CharSet = "iso-8859-1";
  }, THTTPCommand::hcUnknown);
  Module.Dispatcher.AddEventRoute("/t/nocontent", [](TWebContext&, TWebRequest&, TWebResponse& r) {
    r.ResponseNo = 204;
    // A 204 answer has no body, so the text is dropped along with Content-Length. If it were sent
    // after all, the client would find it in front of the answer to /t/moved.
    r.SetText("dropped");
  }, THTTPCommand::hcUnknown);
  Module.Dispatcher.AddEventRoute("/t/moved", [](TWebContext&, TWebRequest&, TWebResponse& r) { r.Redirect("/info.html"); },
                                  THTTPCommand::hcUnknown);
  Module.Dispatcher.AddEventRoute("/t/empty", [](TWebContext&, TWebRequest&, TWebResponse& r) { r.ResponseNo = 403; },
                                  THTTPCommand::hcUnknown);

  TTestClient client(Port());
  auto answer = client.Request("GET", "/t/throw");
  EXPECT_EQ(answer.Status, 500);
  EXPECT_EQ(answer.Body, "handler failed: \xC3\xA4");
  EXPECT_EQ(answer.Header("Content-Type"), "text/html; charset=utf-8");

  answer = client.Request("GET", "/t/text");
  EXPECT_EQ(answer.Body, "hello");
  EXPECT_EQ(answer.Header("Content-Type"), "text/html; charset=utf-8");

  answer = client.Request("GET", "/t/latin");
  EXPECT_EQ(answer.Header("Content-Type"), "text/html; charset=iso-8859-1");

  answer = client.Request("GET", "/t/nocontent");
  EXPECT_EQ(answer.Status, 204);
  EXPECT_FALSE(answer.HasHeader("Content-Length"));

  answer = client.Request("GET", "/t/moved");
  EXPECT_EQ(answer.Status, 302);
  EXPECT_EQ(answer.Header("Location"), "/info.html");
  // Neither the redirect nor the bare 403 below sets a body, so the server builds a small page
  // from the status number and its reason phrase.
  EXPECT_EQ(answer.Body, "<HTML><BODY><B>302 Found</B></BODY></HTML>");

  answer = client.Request("GET", "/t/empty");
  EXPECT_EQ(answer.Body, "<HTML><BODY><B>403 Forbidden</B></BODY></HTML>");

  // Still the same connection: nothing above closed it.
  EXPECT_EQ(client.Request("GET", "/t/text").Body, "hello");
}

TEST_F(WebModuleTest, AnAnswerCarriesEveryFieldItWasGivenInItsOrder) {
  Module.Dispatcher.AddEventRoute("/t/full", [](TWebContext&, TWebRequest&, TWebResponse& r) {
    // 299 has no standard reason phrase, so the status line can get its wording only from
    // ResponseText.
    r.ResponseNo = 299;
    r.ResponseText = "Fine Indeed";
    r.ContentType = "text/plain";
    r.CharSet = "utf-8";
    r.LastModified = "Sun, 24 Mar 2024 13:18:56 GMT";
    r.Location = "/elsewhere";
    r.AddHeader("Set-Cookie", "a=1; Path=/");
    r.AddHeader("Set-Cookie", "b=2; Path=/");
    r.AddHeader("x-lower-case", "kept as written");
    r.SetText("body");
  }, THTTPCommand::hcUnknown);
  // The comparison covers order, spelling and repeats: the two Set-Cookie fields must stay
  // separate, the lower-case name must not be changed, and handler-added fields come after the
  // standard ones. The length 4 is that of "body".
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Connection", "keep-alive"},
      {"Content-Type", "text/plain; charset=utf-8"},
      {"Content-Length", "4"},
      {"Last-Modified", "Sun, 24 Mar 2024 13:18:56 GMT"},
      {"Location", "/elsewhere"},
      {"Set-Cookie", "a=1; Path=/"},
      {"Set-Cookie", "b=2; Path=/"},
      {"x-lower-case", "kept as written"},
  };
  TTestClient client(Port());
  // HEAD must give the same fields as GET, including Content-Length 4, and differ just in the
  // missing body.
  for (const char* method : {"GET", "HEAD"}) {
    SCOPED_TRACE(method);
    const auto answer = client.Request(method, "/t/full");
    EXPECT_EQ(answer.StatusLine, "HTTP/1.1 299 Fine Indeed");
    EXPECT_EQ(answer.Headers, expected);
    EXPECT_EQ(answer.Body, std::string(method) == "GET" ? "body" : "");
  }
  // Waiting for silence uses up the whole receive time-out, so the default of 3 seconds is cut to
  // 200 ms.
  client.SetTimeout(200);
  EXPECT_TRUE(client.NothingArrives());  // HEAD sent no body behind its header
}

TEST_F(WebModuleTest, ABodyAwaitingContinueIsToldToComeAndThenAnswered) {
  std::string received;
  // The handler writes into a local variable of the test. The test reads it after the answer has
  // arrived, by which time the handler has finished.
  Module.Dispatcher.AddEventRoute("/t/echo", [&](TWebContext&, TWebRequest& q, TWebResponse& r) {
    received = q.Body;
    r.SetText("got it");
  }, THTTPCommand::hcUnknown);
  TTestClient client(Port());
  ASSERT_TRUE(client.Send("PUT /t/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
                          "Content-Length: 5\r\n\r\n"));
  // The client treats a status below 200 as having no body, so this call stops after the interim
  // header and the final answer needs a second ReadResponse.
  const auto goOn = client.ReadResponse();
  EXPECT_EQ(goOn.StatusLine, "HTTP/1.1 100 Continue");
  EXPECT_TRUE(goOn.Headers.empty());
  // The body is held back until the 100 has come. A server that waited for the body first would
  // make the read above time out.
  ASSERT_TRUE(client.Send("hello"));
  const auto answer = client.ReadResponse();
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, "got it");
  EXPECT_EQ(received, "hello");
  // Without a body there is nothing to wait for: the answer comes straight away.
  ASSERT_TRUE(client.Send("GET /t/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n\r\n"));
  EXPECT_EQ(client.ReadResponse().Status, 200);
}

TEST_F(WebModuleTest, FileBodiesAreSentFromTheirOffset) {
  const std::string path = ::testing::TempDir() + "kestrova_stream_body.bin";
  std::string content;
  // The repeating alphabet makes a shifted start visible: offset 5 must begin with 'f'. The size
  // is meant to exceed what a single small read or write would move.
  for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>('a' + i % 26));
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the server opens it.
  std::ofstream(path, std::ios::binary) << content;
  Module.Dispatcher.AddEventRoute("/t/file", [&](TWebContext&, TWebRequest&, TWebResponse& r) {
    // Offset and length are both inside the file: bytes 5 to 150004 of 200000, so the end has to
    // be cut as well as the start. ASSERT_TRUE is allowed here because the lambda returns void.
    ASSERT_TRUE(r.SetFile(path, 5, 150000));
    r.ContentType = "application/octet-stream";
  }, THTTPCommand::hcUnknown);
  TTestClient client(Port());
  const auto answer = client.Request("GET", "/t/file");
  EXPECT_EQ(answer.Header("Content-Length"), "150000");
  EXPECT_EQ(answer.Body, content.substr(5, 150000));
  std::remove(path.c_str());
}

// Stop has to end both kinds of connection: one kept alive between HTTP requests and one that has
// become a WebSocket. Each has completed an exchange first, so the server has certainly taken it
// on.
TEST_F(WebModuleTest, StopEndsOpenConnectionsAndTheServerCanStartAgain) {
  TTestClient idle(Port(), 5000);
  ASSERT_EQ(idle.Request("GET", "/kestrova.css").Status, 200);
  TTestClient socket(Port(), 5000);
  ASSERT_EQ(socket.Upgrade().Status, 101);
  const uint16_t port = Port();
  Module.HTTPServer.Stop();
  EXPECT_FALSE(Module.HTTPServer.Active());
  EXPECT_TRUE(idle.WaitClosed());
  EXPECT_TRUE(socket.WaitClosed());
  // Uses the same port again at once, although connections on it have only just ended; the start
  // must not fail because of them.
  Module.HTTPServer.Start(port);
  EXPECT_EQ(Module.HTTPServer.LocalPort(), port);
  TTestClient again(port);
  EXPECT_EQ(again.Request("GET", "/kestrova.css").Status, 200);
}

TEST_F(WebModuleTest, StartingTwiceOrOnAPortInUseFails) {
  // SetUp has already started this server, so a second start must throw, even with port 0, where
  // no port conflict is possible.
  EXPECT_THROW(Module.HTTPServer.Start(0), std::runtime_error);
  TWebDataModule other(&Queue);
  EXPECT_THROW(other.HTTPServer.Start(Port()), std::runtime_error);
  // A failed start must leave the server inactive, not half started.
  EXPECT_FALSE(other.HTTPServer.Active());
}

TEST_F(WebModuleTest, ListensOnIPv4AndIPv6AndReportsThePeerPlainly) {
  Module.Dispatcher.AddEventRoute("/t/peer", [](TWebContext&, TWebRequest& q, TWebResponse& r) { r.SetText(q.RemoteAddress); },
                                  THTTPCommand::hcGET);
  TTestClient v4(Port());
  EXPECT_EQ(v4.Request("GET", "/t/peer").Body, "127.0.0.1");  // not ::ffff:127.0.0.1

  // TTestClient connects over IPv4, so the IPv6 half works on a bare socket.
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_port = htons(Port());
  addr.sin6_addr = in6addr_loopback;
  // A machine without IPv6 skips from here on; the IPv4 check above has been made by then.
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  timeval tv{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // "Connection: close" makes the server end the connection after its answer, which lets the
  // receive loop below stop at end of stream instead of at the 3 second time-out.
  const std::string request = "GET /t/peer HTTP/1.1\r\nHost: [::1]\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << answer;
  // The body is the last thing sent, so the answer must end in the plain peer address.
  EXPECT_EQ(answer.substr(answer.size() - 3), "::1");
}

// The folder is stored ready for a file name to be appended: one slash is added when missing and
// not doubled when present. An empty folder stays empty, since "/" would mean the root of the file
// system. No server is started for this.
TEST(MediaFolderTest, GetsATrailingDelimiter) {
  TWebDataModule module;
  EXPECT_EQ(module.MediaFolder(), "");
  module.SetMediaFolder("/srv/media");
  EXPECT_EQ(module.MediaFolder(), "/srv/media/");
  module.SetMediaFolder("/srv/other/");
  EXPECT_EQ(module.MediaFolder(), "/srv/other/");
  module.SetMediaFolder("");
  EXPECT_EQ(module.MediaFolder(), "");
}

}  // namespace
}  // namespace kestrova
