// The pages chosen by user agent, through the real server on a loopback port.
#include <gtest/gtest.h>

#include <string>

#include "intake/circular_buffer.h"
#include "raw_http_client.h"
#include "web/console_browser.h"
#include "web/resources.h"
#include "web/web_data_module.h"

namespace kestrova {
namespace {

using testing::RawRequest;
using testing::TRawAnswer;

// The agents overlap as text: "Nintendo WiiU" contains "Nintendo Wii", and "New Nintendo 3DS"
// contains "Nintendo 3DS". The tests below expect different answers for them, so the more specific
// name has to win. The two WiiU agents differ in their version numbers and get different input
// pages.
constexpr const char* kWiiU4 = "Mozilla/5.0 (Nintendo WiiU) AppleWebKit/536.30 (KHTML, like Gecko) NX/3.0.4.2.12 NintendoBrowser/4.3.1.11264.US";
constexpr const char* kWiiU1 = "Mozilla/5.0 (Nintendo WiiU) AppleWebKit/534.52 (KHTML, like Gecko) NX/2.1.0.8.21 NintendoBrowser/1.1.0.7579.EU";
constexpr const char* kNew3DS = "Mozilla/5.0 (New Nintendo 3DS like iPhone) AppleWebKit/536.30 (KHTML, like Gecko) NX/3.0.0.5.15 Mobile NintendoBrowser/1.3.10126.EU";
constexpr const char* k3DS = "Mozilla/5.0 (Nintendo 3DS; U; ; en) Version/1.7630.EU";
constexpr const char* kSwitch = "Mozilla/5.0 (Nintendo Switch; WifiWebAuthApplet) AppleWebKit/606.4 (KHTML, like Gecko) NF/6.0.1.15.4 NintendoBrowser/5.1.0.20393";
constexpr const char* kWii = "Opera/9.30 (Nintendo Wii; U; ; 3642; en)";
constexpr const char* kDesktop = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";

// Runs the whole module for each test, on a port of its own. Queue is declared before Module
// because Module takes its address: members are built in this order and destroyed in reverse, so
// the queue outlives its user.
class PageHandlersTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port; Get asks LocalPort for it, so Start has to come
  // first.
  void SetUp() override { Module.HTTPServer.Start(0); }
  // "Connection: close" lets RawRequest see the end of the answer at once instead of waiting for a
  // server that keeps the connection open.
  TRawAnswer Get(const std::string& target, const std::string& userAgent) {
    return RawRequest(Module.HTTPServer.LocalPort(), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " +
                                                         userAgent + "\r\nConnection: close\r\n\r\n");
  }
  TCircularBuffer Queue{10};
  TWebDataModule Module{&Queue};
};

TEST_F(PageHandlersTest, MenuForConsolesHelpForOthers) {
  for (const char* agent : {kWiiU4, kWiiU1, kNew3DS, k3DS, kSwitch, kWii}) {
    const TRawAnswer answer = Get("/", agent);
    EXPECT_EQ(answer.Status, 200) << agent;
    EXPECT_EQ(answer.Header("Content-Type"), "text/html; charset=utf-8") << agent;
    EXPECT_EQ(answer.Body, FormatPage(LoadResourceText("DATA_INDEX"), "")) << agent;
    // Checked apart from the comparison above, which builds its expected text with the same
    // FormatPage and would not notice a percent sign left over by it.
    EXPECT_EQ(answer.Body.find('%'), std::string::npos);
  }
  const TRawAnswer answer = Get("/", kDesktop);
  EXPECT_EQ(answer.Status, 302);
  EXPECT_EQ(answer.Header("Location"), "/info.html");
}

TEST_F(PageHandlersTest, InputPageByConsole) {
  struct TCase {
    const char* Agent;
    const char* Resource;
    const char* Interval;
  };
  // Interval is the text put into the page's placeholder. For kWiiU4 the served script must read
  // "setInterval(update, 10)", which the last check in the loop looks for without relying on
  // FormatPage.
  const TCase cases[] = {
      {kWiiU4, "DATA_INDEXWIIU", "10"},   {kWiiU1, "DATA_INDEXWIIUO", "40"}, {kNew3DS, "DATA_INDEXNEW3DS", "10"},
      {k3DS, "DATA_INDEX3DS", "40"},      {kSwitch, "DATA_INDEXSWITCH", "40"},
  };
  for (const auto& c : cases) {
    const TRawAnswer answer = Get("/pc.html", c.Agent);
    EXPECT_EQ(answer.Status, 200) << c.Agent;
    EXPECT_EQ(answer.Header("Content-Type").rfind("text/html", 0), 0u) << c.Agent;
    EXPECT_EQ(answer.Body, FormatPage(LoadResourceText(c.Resource), c.Interval)) << c.Agent;
    EXPECT_NE(answer.Body.find(std::string("setInterval(update, ") + c.Interval + ")"), std::string::npos) << c.Agent;
  }
  // Any letter case of the path reaches the same route.
  EXPECT_EQ(Get("/PC.HTML", kSwitch).Body, FormatPage(LoadResourceText("DATA_INDEXSWITCH"), "40"));
}

TEST_F(PageHandlersTest, InputPageRedirectsAndFailures) {
  // The Wii gets the menu at "/" but has no input page, so it is redirected here like a desktop
  // browser or a request with an empty agent.
  for (const char* agent : {kWii, kDesktop, ""}) {
    const TRawAnswer answer = Get("/pc.html", agent);
    EXPECT_EQ(answer.Status, 302) << agent;
    EXPECT_EQ(answer.Header("Location"), "/info.html") << agent;
  }
  // Names the console but carries no browser version, unlike the full agents above: the answer is
  // an error, not the redirect that unknown browsers get.
  EXPECT_EQ(Get("/pc.html", "Nintendo WiiU").Status, 500);
}

TEST_F(PageHandlersTest, MediaPagesAsStored) {
  // The expected text does not go through FormatPage, so a percent sign in these pages is left as
  // it is. One path ends in a slash and the other does not; both must reach their page.
  for (const auto& [path, resource] : {std::pair{"/image", "DATA_IMAGE"}, std::pair{"/video/", "DATA_VIDEO"}}) {
    TRawAnswer answer = Get(path, kWiiU4);
    EXPECT_EQ(answer.Status, 200) << path;
    EXPECT_EQ(answer.Header("Content-Type"), "text/html; charset=utf-8") << path;
    EXPECT_EQ(answer.Body, LoadResourceText(resource)) << path;
    answer = Get(path, kDesktop);
    EXPECT_EQ(answer.Status, 302) << path;
    EXPECT_EQ(answer.Header("Location"), "/info.html") << path;
  }
}

TEST(PageResourcesTest, FormattedPagesHoldExactlyOnePlaceholder) {
  for (const char* name : {"DATA_INDEX", "DATA_INDEXWIIU", "DATA_INDEXWIIUO", "DATA_INDEXNEW3DS", "DATA_INDEX3DS",
                           "DATA_INDEXSWITCH"}) {
    EXPECT_NO_THROW(FormatPage(LoadResourceText(name), "1")) << name;
  }
}

TEST(PageResourcesTest, PagesAreSevenBitAscii) {
  for (const char* name : {"DATA_INDEX", "DATA_INDEXWIIU", "DATA_INDEXWIIUO", "DATA_INDEXNEW3DS", "DATA_INDEX3DS",
                           "DATA_INDEXSWITCH", "DATA_INFO", "DATA_ERROR", "DATA_IMAGE", "DATA_VIDEO", "DATA_KESTROVACSS",
                           "DATA_KESTROVAJS"}) {
    const std::string text = LoadResourceText(name);
    // An empty text would pass the loop below without a single check.
    EXPECT_FALSE(text.empty()) << name;
    // The bytes are read as unsigned char because a signed char is negative from 0x80 on, and the
    // comparison would then never be true.
    for (unsigned char c : text) {
      if (c >= 0x80) {
        ADD_FAILURE() << name << " holds a byte above 7 bits";
        break;
      }
    }
  }
}

TEST(PageResourcesTest, HelpPageHasNoScriptAndItsSections) {
  const std::string info = LoadResourceText("DATA_INFO");
  EXPECT_EQ(info.find("<script"), std::string::npos);
  for (const char* text : {"<title>Kestrova</title>", "How To Use", "How Does It Work", "Change Log", "Credits",
                           "Internet Browser", "Homebrew", "vJoy", "ViGEm", "Videos", "Screenshots"}) {
    EXPECT_NE(info.find(text), std::string::npos) << text;
  }
}

TEST(PageResourcesTest, ViewportsAndTitles) {
  // The fixed size is shared by the pages listed below. The New 3DS page uses the size of its
  // device instead, and the help page has no viewport at all.
  const std::string console = "<meta name=\"viewport\" content=\"width=1280, height=598, user-scalable=no\">";
  for (const char* name : {"DATA_INDEX", "DATA_INDEXWIIU", "DATA_INDEXWIIUO", "DATA_INDEX3DS", "DATA_INDEXSWITCH",
                           "DATA_ERROR", "DATA_IMAGE", "DATA_VIDEO"}) {
    const std::string page = LoadResourceText(name);
    EXPECT_NE(page.find(console), std::string::npos) << name;
    EXPECT_NE(page.find("<title>Kestrova</title>"), std::string::npos) << name;
  }
  EXPECT_NE(LoadResourceText("DATA_INDEXNEW3DS")
                .find("content=\"width=device-width, height=device-height, initial-scale=1.0, user-scalable=no\""),
            std::string::npos);
  EXPECT_EQ(LoadResourceText("DATA_INFO").find("name=\"viewport\""), std::string::npos);
}

TEST(PageResourcesTest, StyleSheetDefinesTheConsoleGlyphs) {
  const std::string css = LoadResourceText("DATA_KESTROVACSS");
  size_t classes = 0;
  // Counts occurrences of the text, not distinct classes: a selector written twice counts twice.
  // Adding or removing a glyph means changing the 64 below.
  for (size_t at = css.find(".wiiuicon-"); at != std::string::npos; at = css.find(".wiiuicon-", at + 1)) ++classes;
  EXPECT_EQ(classes, 64u);
  // The rules are compared with their line breaks and two-space indent, so reformatting the style
  // sheet fails here even if its meaning is unchanged. They stop before the closing brace, which
  // leaves room for further declarations.
  for (const char* rule : {".wiiuicon-wiiu-gamepad:before {\n  content: \"\\e087\";\n  font-size: 125%;",
                           ".wiiuicon-switch:before {\n  content: \"\\e121\";\n  font-size: 125%;",
                           ".wiiuicon-question-hi-res:before {\n  content: \"\\e06b\";",
                           ".wiiuicon-plus:before {\n  content: \"\\002b\";", ".wiiuicon-tv:before {\n  content: \"\\e088\";"}) {
    EXPECT_NE(css.find(rule), std::string::npos) << rule;
  }
}

}  // namespace
}  // namespace kestrova
