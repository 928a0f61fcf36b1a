/*
 * Checks how browsers are told apart by their user agent and how a value is put into a page's
 * text. The agents below are run through two decisions: whether the browser belongs to a console,
 * and which page resource and interval it gets or whether it is redirected. The functions are
 * called directly, with no server started. The last tests cover the formatter, which takes a text
 * with exactly one placeholder and throws on the others tried here.
 */
#include "web/console_browser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kestrova {
namespace {

constexpr const char* kWiiU4 =
    "Mozilla/5.0 (Nintendo WiiU) AppleWebKit/536.30 (KHTML, like Gecko) NX/3.0.4.2.12 NintendoBrowser/4.3.1.11264.US";
// Differs from the agent above in the digit after "NintendoBrowser/": 1 leads to the other Wii U
// page and an interval of 40 where 4 gives 10.
constexpr const char* kWiiU1 =
    "Mozilla/5.0 (Nintendo WiiU) AppleWebKit/534.52 (KHTML, like Gecko) NX/2.1.0.8.21 NintendoBrowser/1.1.0.7579.EU";
constexpr const char* kNew3DS =
    "Mozilla/5.0 (New Nintendo 3DS like iPhone) AppleWebKit/536.30 (KHTML, like Gecko) NX/3.0.0.5.15 Mobile NintendoBrowser/1.3.10126.EU";
// "Nintendo 3DS" also occurs inside the agent of the New 3DS, so a search for it alone would not
// tell the two apart.
constexpr const char* k3DS = "Mozilla/5.0 (Nintendo 3DS; U; ; en) Version/1.7630.EU";
constexpr const char* kSwitch =
    "Mozilla/5.0 (Nintendo Switch; WifiWebAuthApplet) AppleWebKit/606.4 (KHTML, like Gecko) NF/6.0.1.15.4 NintendoBrowser/5.1.0.20393";
constexpr const char* kWii = "Opera/9.30 (Nintendo Wii; U; ; 3642; en)";
constexpr const char* kDesktop = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";

struct TConsoleCase {
  const char* Agent;
  bool Console;
};

// Case does not matter, but the name of the console does: "Nintendo" alone is not enough, nor is
// "nintendo wi", one letter short of the Wii.
TEST(IsConsoleBrowserTest, NamesTheConsoles) {
  const TConsoleCase cases[] = {
      {kWiiU4, true}, {kNew3DS, true}, {k3DS, true}, {kSwitch, true}, {kWii, true},
      {"NINTENDO SWITCH", true}, {kDesktop, false}, {"", false}, {"Nintendo", false}, {"nintendo wi", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsConsoleBrowser(c.Agent), c.Console) << c.Agent;
}

// With Redirect set, no page is chosen: the resource name is empty and the interval 0.
struct TPcCase {
  std::string Agent;
  bool Redirect;
  const char* Resource;
  int Interval;
};

// The limit between the two Wii U pages lies between the digits 1 and 2. The Wii is redirected
// like a desktop browser, although IsConsoleBrowser accepts it.
TEST(ChoosePcPageTest, PicksThePageByUserAgent) {
  const TPcCase cases[] = {
      {kWiiU4, false, "DATA_INDEXWIIU", 10},
      {kWiiU1, false, "DATA_INDEXWIIUO", 40},
      // Only the first digit counts: version 10 is taken as 1.
      {"Mozilla/5.0 (Nintendo WiiU) NintendoBrowser/10.0", false, "DATA_INDEXWIIUO", 40},
      {"Mozilla/5.0 (Nintendo WiiU) NINTENDOBROWSER/2.0", false, "DATA_INDEXWIIU", 10},
      // A letter where the digit should be reads as 0.
      {"Mozilla/5.0 (Nintendo WiiU) NintendoBrowser/x", false, "DATA_INDEXWIIUO", 40},
      // Without "nintendobrowser/" the 16th character decides: '7', then a blank (read as 0).
      {"0123456789abcde7 Nintendo WiiU", false, "DATA_INDEXWIIU", 10},
      {"(Nintendo WiiU) 0123", false, "DATA_INDEXWIIUO", 40},
      {kNew3DS, false, "DATA_INDEXNEW3DS", 10},
      {k3DS, false, "DATA_INDEX3DS", 40},
      {kSwitch, false, "DATA_INDEXSWITCH", 40},
      {kWii, true, "", 0},
      {kDesktop, true, "", 0},
      {"", true, "", 0},
  };
  for (const auto& c : cases) {
    const TPcPage page = ChoosePcPage(c.Agent);
    EXPECT_EQ(page.Redirect, c.Redirect) << c.Agent;
    EXPECT_EQ(page.ResourceName, c.Resource) << c.Agent;
    EXPECT_EQ(page.Interval, c.Interval) << c.Agent;
  }
}

// The first agent has 13 characters, too few for the fallback to the 16th; the second has the
// marker but ends right after it.
TEST(ChoosePcPageTest, WiiUAgentTooShortForTheVersionFails) {
  EXPECT_THROW(ChoosePcPage("nintendo wiiu"), std::runtime_error);
  EXPECT_THROW(ChoosePcPage("Nintendo WiiU NintendoBrowser/"), std::runtime_error);
  // Sixteen characters are enough for the fallback.
  EXPECT_NO_THROW(ChoosePcPage("nintendo wiiu 12"));
}

TEST(FormatPageTest, FillsTheOnePlaceholder) {
  EXPECT_EQ(FormatPage("setInterval(update, %d);", "10"), "setInterval(update, 10);");
  EXPECT_EQ(FormatPage("a %s b", ""), "a  b");
  EXPECT_EQ(FormatPage("100%% and %d", "40"), "100% and 40");
}

// A literal percent sign in a page has to be doubled: "100%;" and a '%' at the end are refused
// even though one %d is there.
TEST(FormatPageTest, RefusesTextsThatAreNoSinglePlaceholderFormat) {
  EXPECT_THROW(FormatPage("no placeholder", "1"), std::runtime_error);
  EXPECT_THROW(FormatPage("%d and %d", "1"), std::runtime_error);
  EXPECT_THROW(FormatPage("width: 100%; %d", "1"), std::runtime_error);
  EXPECT_THROW(FormatPage("%d trailing %", "1"), std::runtime_error);
}

}  // namespace
}  // namespace kestrova
