// The route table: order, anchoring, methods, letter case, query strings and trailing slashes.

#include "web/http_dispatcher.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "web/web_data_module.h"

namespace kestrova {
namespace {

// A context for dispatching without a server: a connection over a socket that is not open.
struct TNoConnection {
  // The order of the members matters: the socket needs Io, and Context refers to Connection. They
  // are built from top to bottom and destroyed in reverse, so each outlives what uses it.
  boost::asio::io_context Io;
  TServerLimits Limits;
  TWebConnection Connection{boost::asio::ip::tcp::socket(Io), Limits};
  TWebContext Context{Connection};
};

TWebRequest MakeRequest(const std::string& method, const std::string& target) {
  TWebRequest request;
  request.Method = method;
  request.Command = CommandFromMethod(method);
  request.Target = target;
  // Without a '?' find() gives npos and substr() keeps the whole target. "/button?x=1" becomes
  // "/button"; an empty target stays empty. Percent escapes are left as they are.
  request.Path = target.substr(0, target.find('?'));
  return request;
}

TEST(HTTPDispatcherTest, TheTableHasTwentySevenAnchoredRoutesInOrder) {
  TWebDataModule module;
  const auto& routes = module.Dispatcher.Routes();
  // Stops the test on a different count, so that the fixed indexes below stay in range. A route
  // added in the middle shifts those after it, and their indexes here must follow.
  ASSERT_EQ(routes.size(), 27u);
  EXPECT_EQ(routes[24]->PathInfo, "^/pair[/]?$");
  EXPECT_EQ(routes[25]->PathInfo, "^/layout\\.json$");
  EXPECT_EQ(routes[25]->CommandType, THTTPCommand::hcGET);
  EXPECT_EQ(routes.front()->PathInfo, "^/button[/]?$");
  EXPECT_EQ(routes.front()->CommandType, THTTPCommand::hcPOST);
  EXPECT_EQ(routes[17]->PathInfo, "^/api/images/(.+)$");
  EXPECT_EQ(routes[17]->CommandType, THTTPCommand::hcDELETE);
  EXPECT_EQ(routes.back()->PathInfo, "^/$");
  // hcUnknown sets no limit on the method; the table of cases below has an OPTIONS request
  // answered by such a route.
  EXPECT_EQ(routes.back()->CommandType, THTTPCommand::hcUnknown);
}

TEST(HTTPDispatcherTest, FindsTheFirstMatchingRoute) {
  struct Case {
    const char* Method;
    const char* Target;
    const char* Route;  // PathInfo of the expected route, "" for none
  };
  // The expected patterns decide the odd cases. "[/]?" allows one slash at the end, not two. The
  // dot in "^/pc.html$" is not escaped and so takes "/pcXhtml", while "\\." in the layout route
  // refuses "/layoutXjson". Letter case is ignored throughout, and a path that fits under the
  // wrong method finds nothing.
  const Case cases[] = {
      {"POST", "/button", "^/button[/]?$"},
      {"POST", "/button/", "^/button[/]?$"},
      {"POST", "/BUTTON?x=1", "^/button[/]?$"},
      {"GET", "/button", ""},
      {"POST", "/button//", ""},
      {"GET", "/pc.html", "^/pc.html$"},
      {"GET", "/PC.HTML", "^/pc.html$"},
      {"GET", "/pcXhtml", "^/pc.html$"},
      {"GET", "/x/pc.html", ""},
      {"GET", "/pc.html?user=1", "^/pc.html$"},
      {"GET", "/", "^/$"},
      {"GET", "/?a=b", "^/$"},
      {"GET", "", ""},
      {"GET", "/api/videos", "^/api/videos[/]?$"},
      {"GET", "/api/videos/", "^/api/videos[/]?$"},
      {"GET", "/api/videos//", ""},
      {"POST", "/api/videos", ""},
      {"GET", "/api/images", "^/api/images[/]?$"},
      {"HEAD", "/api/images", ""},
      {"POST", "/api/images/", "^/api/images[/]?$"},
      {"DELETE", "/api/images/a%20b.jpg", "^/api/images/(.+)$"},
      {"GET", "/api/images/a.jpg", ""},
      {"GET", "/movie.mp4", "^/(.+\\.(?:mp4|webm))$"},
      {"GET", "/Movie.MP4", "^/(.+\\.(?:mp4|webm))$"},
      {"GET", "/clip.webm?t=1", "^/(.+\\.(?:mp4|webm))$"},
      {"GET", "/movie.vtt", "^/(.+\\.vtt)$"},
      {"GET", "/image/shot.jpg", "^/image/(.+\\.(?:jpg|jpeg|png))$"},
      {"GET", "/image/shot.gif", ""},
      {"GET", "/layout.json", "^/layout\\.json$"},
      {"GET", "/LAYOUT.JSON?since=3", "^/layout\\.json$"},
      {"GET", "/layoutXjson", ""},
      {"POST", "/layout.json", ""},
      {"GET", "/image", "^/image[/]?$"},
      {"GET", "/image/", "^/image[/]?$"},
      {"GET", "/video/", "^/video[/]?$"},
      {"GET", "/info.html", "^/info.html$"},
      {"OPTIONS", "/info.html", "^/info.html$"},  // any method, once it gets here
      {"GET", "/font-awesome/fonts/fontawesome-webfont.woff?v=4.7.0",
       "^/font-awesome/fonts/fontawesome-webfont.woff$"},
      {"GET", "/a\nb.mp4", "^/(.+\\.(?:mp4|webm))$"},  // the dot matches a line break too
  };
  TWebDataModule module;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Method) + " " + c.Target);
    // A new request for each case, because FindRoute writes the sub-matches into it.
    TWebRequest request = MakeRequest(c.Method, c.Target);
    const THTTPDispatch* route = module.Dispatcher.FindRoute(request);
    // A null route becomes "", which stands for no route in the table.
    EXPECT_EQ(route ? route->PathInfo : "", c.Route);
  }
}

TEST(HTTPDispatcherTest, SubMatchesReachTheHandler) {
  TWebDataModule module;
  TWebRequest request = MakeRequest("DELETE", "/api/images/a%20b.jpg");
  ASSERT_NE(module.Dispatcher.FindRoute(request), nullptr);
  // Entry 0 is the whole match and entry 1 the first group. The handler gets the name still
  // percent-encoded.
  ASSERT_EQ(request.Matches.size(), 2u);
  EXPECT_EQ(request.Matches[1], "a%20b.jpg");
}

TEST(HTTPDispatcherTest, SubMatchesAreThoseOfTheRouteThatAnswers) {
  // Earlier patterns with groups are tried and fail first; a group that took no part is empty.
  THTTPDispatcher dispatcher;
  // Never runs: FindRoute only looks the route up and fills in the matches.
  const auto none = [](TWebContext&, TWebRequest&, TWebResponse&) {};
  // Also fits the second pattern when given "/xyz/clip.mp4", but comes first and therefore
  // answers, with four groups instead of one.
  dispatcher.AddEventRoute("/(x)(y)(z)/(.+)", none, THTTPCommand::hcUnknown);
  dispatcher.AddEventRoute("/(.+)\\.mp4", none, THTTPCommand::hcUnknown);
  dispatcher.AddEventRoute("/(a)?(b+)(c)?", none, THTTPCommand::hcUnknown);
  // "/q" gets here after three patterns with four, one and three groups have failed; nothing of
  // theirs may remain in its matches.
  dispatcher.AddEventRoute("/(q)", none, THTTPCommand::hcUnknown);
  struct Case {
    const char* Path;
    std::vector<std::string> Matches;
  };
  // An unused group before a used one keeps its place as an empty string, and an unused one at the
  // end gets no entry. So "/bb" has three entries, "" for (a)? and none for (c)?, while "/abbc"
  // has all four.
  const Case cases[] = {
      {"/xyz/clip.mp4", {"/xyz/clip.mp4", "x", "y", "z", "clip.mp4"}},
      {"/clip.mp4", {"/clip.mp4", "clip"}},
      {"/bb", {"/bb", "", "bb"}},
      {"/abbc", {"/abbc", "a", "bb", "c"}},
      {"/q", {"/q", "q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    TWebRequest request = MakeRequest("GET", c.Path);
    ASSERT_NE(dispatcher.FindRoute(request), nullptr);
    EXPECT_EQ(request.Matches, c.Matches);
  }
  TWebRequest nothing = MakeRequest("GET", "/none");
  EXPECT_EQ(dispatcher.FindRoute(nothing), nullptr);
}

TEST(HTTPDispatcherTest, SetsTheTypeFromTheExtensionBeforeTheHandlerRuns) {
  THTTPDispatcher dispatcher;
  std::string seen;
  // The handler notes the type it finds in the response on entry, which shows that it was set
  // before the call.
  dispatcher.AddEventRoute("/(.*)", [&](TWebContext&, TWebRequest&, TWebResponse& r) { seen = r.ContentType; },
                           THTTPCommand::hcUnknown);
  TWebResponse response;
  // Upper case on purpose: the extension is looked up without regard to letter case.
  TWebRequest request = MakeRequest("GET", "/a/b.WOFF2");
  TNoConnection none;
  ASSERT_TRUE(dispatcher.Dispatch(none.Context, request, response));
  EXPECT_EQ(seen, "application/font-woff2");
  TWebResponse plain;
  // The dot belongs to the folder; the last part, "c", has no extension, so the type stays empty.
  TWebRequest noExtension = MakeRequest("GET", "/a.b/c");
  // Overwritten with a marker, so that an empty value afterwards can only come from the second
  // handler call.
  seen = "unset";
  ASSERT_TRUE(dispatcher.Dispatch(none.Context, noExtension, plain));
  EXPECT_EQ(seen, "");
}

TEST(HTTPDispatcherTest, StreamRoutesSendTheirBytesEveryTime) {
  THTTPDispatcher dispatcher;
  dispatcher.AddStreamRoute("/s", "stream bytes", THTTPCommand::hcGET);
  // The second round shows that sending does not use the bytes up; the route has to serve them
  // again from the start.
  for (int i = 0; i < 2; ++i) {
    TWebResponse response;
    TWebRequest request = MakeRequest("GET", "/s");
    TNoConnection none;
    ASSERT_TRUE(dispatcher.Dispatch(none.Context, request, response));
    // std::get throws if the content is held in another form, so this also checks that the route
    // hands out a view of its bytes.
    const auto& bytes = std::get<std::span<const unsigned char>>(response.Content);
    // The view has no terminating null, so the length must be given.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "stream bytes");
  }
}

TEST(HTTPDispatcherTest, ABadPatternIsReported) {
  THTTPDispatcher dispatcher;
  // The error comes when the route is added, not at the first request: no lookup is made here.
  EXPECT_THROW(dispatcher.AddResourceRoute("/(unclosed", "DATA_INFO", THTTPCommand::hcGET), std::invalid_argument);
}

}  // namespace
}  // namespace kestrova
