// Small pieces of the web server: build time, MIME table, url decoding, request helpers.

#include <gtest/gtest.h>

#include "web/build_time.h"
#include "web/form_decoding.h"
#include "web/mime_table.h"
#include "web/web_request.h"

namespace kestrova {
namespace {

TEST(BuildTimeStampTest, IsTheFixedBuildTime) {
  EXPECT_EQ(FormatHttpDate(BuildTimeStamp()), "Sun, 24 Mar 2024 13:18:56 GMT");
  // A one-digit day is padded to two digits, and the weekday, which the input doesn't contain, is
  // worked out from the date.
  EXPECT_EQ(FormatHttpDate(ParseBuildTimeStamp("Dec 1 1999", "07:05:09")), "Wed, 01 Dec 1999 07:05:09 GMT");
}

TEST(BuildTimeStampTest, RejectsMalformedTexts) {
  struct Case {
    const char* Date;
    const char* Time;
    const char* Message;  // "" when only a failure is expected
  };
  // The first three texts don't split into the expected number of parts and must give the exact
  // message. The others split correctly but hold an impossible number, month, day or hour, and any
  // exception will do.
  const Case cases[] = {
      {"Mar 24", "13:18:56", "Invalid date or time format"},
      {"Mar 24 2024", "13:18", "Invalid date or time format"},
      {"Mar  4 2024", "13:18:56", "Invalid date or time format"},  // two blanks: four parts
      {"Mar 24 20x4", "13:18:56", ""},
      {"Foo 24 2024", "13:18:56", ""},
      {"Feb 30 2024", "13:18:56", ""},
      {"Mar 24 2024", "25:00:00", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Date) + " " + c.Time);
    try {
      ParseBuildTimeStamp(c.Date, c.Time);
      // Reached when nothing was thrown. ADD_FAILURE records the failure without throwing, so the
      // handler below doesn't swallow it.
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      if (*c.Message) {
        EXPECT_STREQ(e.what(), c.Message);
      }
    }
  }
}

TEST(MimeTableTest, KnownAndUnknownExtensions) {
  const TMimeTable table;
  // Extensions match in any letter case. In /dir.d/file the dot belongs to the folder, so the file
  // counts as having no extension and gets the general binary type.
  const std::pair<const char*, const char*> cases[] = {
      {"a.css", "text/css"},          {"/x/y.JS", "text/javascript"},  {"i.ico", "image/x-icon"},
      {"p.png", "image/x-png"},       {"p.html", "text/html"},         {"f.woff", "application/font-woff"},
      {"f.woff2", "application/font-woff2"},                           {"t.vtt", "text/vtt"},
      {"m.mp4", "video/mp4"},          {"m.webm", "video/webm"},        {"j.jpg", "image/jpeg"},
      {"j.JPEG", "image/jpeg"},       {"x.unknownext", "application/octet-stream"},
      {"noextension", "application/octet-stream"},                     {"/dir.d/file", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(table.GetFileMIMEType(name), type) << name;
}

TEST(FormDecodingTest, PercentAndPlus) {
  // A plus sign stays as it is unless the second argument asks for form rules, where it stands for
  // a blank.
  EXPECT_EQ(PercentDecode("a%20b+c"), "a b+c");
  EXPECT_EQ(PercentDecode("a%20b+c", true), "a b c");
  // Hex digits count in either letter case, and the result is raw bytes that needn't be valid
  // UTF-8. A percent sign without two hex digits behind it is kept literally, as here at the end.
  EXPECT_EQ(PercentDecode("%e4%C3%A4%"), "\xE4\xC3\xA4%");
  EXPECT_EQ(PercentDecode("%4"), "%4");
  EXPECT_EQ(PercentDecode("%G1"), "%G1");
  EXPECT_EQ(DecodeFormParams(""), std::vector<std::string>{});
  // An empty part between two separators is kept, but the one after the final separator is
  // dropped. An empty text gives no parts at all.
  EXPECT_EQ(DecodeFormParams("a&&b&"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(WebRequestTest, HeadersRangesAndParams) {
  TWebRequest request;
  request.Headers = {{"range", "bytes=0-99, 200-, -50"}, {"Content-Type", "x"}};
  EXPECT_EQ(request.Header("RANGE"), "bytes=0-99, 200-, -50");
  const auto ranges = request.Ranges();
  // The checks below index the list, so a wrong size has to stop the test here.
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].First, 0u);
  EXPECT_EQ(ranges[0].Last, 99u);
  // An open end leaves Last unset. In "-50" it is First that is unset, and Last then holds the
  // number of bytes wanted from the end, not a position.
  EXPECT_EQ(ranges[1].First, 200u);
  EXPECT_FALSE(ranges[1].Last);
  EXPECT_FALSE(ranges[2].First);
  EXPECT_EQ(ranges[2].Last, 50u);
  // A reversed range, letters, another unit or a range without either end gives an empty list
  // instead of an error.
  for (const char* bad : {"bytes=5-1", "bytes=a-b", "items=0-1", "bytes=-"}) {
    request.Headers = {{"Range", bad}};
    EXPECT_TRUE(request.Ranges().empty()) << bad;
  }
  request.Body = "a=1&b";
  request.Query = "c=2";
  // The body holds parameters only under the form content type; with text/plain just the query is
  // split.
  request.ContentType = "text/plain";
  EXPECT_EQ(request.Params(), std::vector<std::string>{"c=2"});
  request.ContentType = "Application/X-WWW-Form-Urlencoded; charset=UTF-8";
  // The type is recognised in any letter case and with a charset behind it. Body parameters come
  // before those of the query.
  EXPECT_EQ(request.Params(), (std::vector<std::string>{"a=1", "b", "c=2"}));
}

// Method names are case-sensitive, so "get" is unknown, just like PATCH, which has no command of
// its own.
TEST(WebRequestTest, MethodsMapToCommands) {
  EXPECT_EQ(CommandFromMethod("GET"), THTTPCommand::hcGET);
  EXPECT_EQ(CommandFromMethod("OPTIONS"), THTTPCommand::hcOPTIONS);
  EXPECT_EQ(CommandFromMethod("get"), THTTPCommand::hcUnknown);
  EXPECT_EQ(CommandFromMethod("PATCH"), THTTPCommand::hcUnknown);
}

}  // namespace
}  // namespace kestrova
