#include "app/headless_options.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

// With no --port given, the port follows from the client type: 80 for the browser and 4242 for the
// homebrew. A change to either default has to be made here as well.
TEST(HeadlessOptionsTest, Defaults) {
  const auto o = ParseOptions({"--headless"});
  EXPECT_TRUE(o.Headless);
  EXPECT_EQ(o.Client, TClientType::InternetBrowser);
  EXPECT_EQ(o.EffectivePort(), 80);
  EXPECT_FLOAT_EQ(o.DeadZone(), 0.10f);
  EXPECT_EQ(o.MouseSpeed, 12);
  EXPECT_EQ(o.Output, "auto");
  EXPECT_FALSE(o.AllowAnySender);
  EXPECT_TRUE(o.PointerSmoothing);
  EXPECT_EQ(o.PointerCurve, TPointerCurve::Linear);
  EXPECT_EQ(ParseOptions({"--client", "homebrew"}).EffectivePort(), 4242);
}

// Mixes the two spellings on purpose: "--client=homebrew" in one argument and "--port", "5000" in
// two must give the same kind of result. "12,5" shows that a decimal comma is read like a point,
// so 12.5 percent becomes 0.125.
TEST(HeadlessOptionsTest, ReadsEveryOption) {
  const auto o = ParseOptions({"--client=homebrew", "--port", "5000", "--media", ".", "--dead-zone", "12,5",
                               "--mouse-speed", "20", "--output", "log:/tmp/x.log", "--allow-any-sender",
                               "--pointer-smoothing", "off", "--pointer-curve=cubic"});
  EXPECT_EQ(o.Client, TClientType::Homebrew);
  EXPECT_EQ(o.EffectivePort(), 5000);
  // The folder named has to exist, because a missing one is refused (see BadCommandLines below);
  // "." exists wherever the tests run.
  EXPECT_EQ(o.MediaFolder, ".");
  EXPECT_FLOAT_EQ(o.DeadZone(), 0.125f);
  EXPECT_EQ(o.MouseSpeed, 20);
  EXPECT_EQ(o.Output, "log:/tmp/x.log");
  EXPECT_TRUE(o.AllowAnySender);
  EXPECT_FALSE(o.PointerSmoothing);
  EXPECT_EQ(o.PointerCurve, TPointerCurve::Cubic);
  EXPECT_EQ(ParseOptions({"--pointer-curve", "quadratic"}).PointerCurve, TPointerCurve::Quadratic);
}

TEST(HeadlessOptionsTest, SettingsFileAndTheWindowDebugSwitch) {
  EXPECT_EQ(ParseOptions({"--settings", "my.xml"}).SettingsFile, "my.xml");
  EXPECT_EQ(ParseOptions({}).SettingsFile, "");
  const struct {
    const char* Arg;
    bool Debug;
  } cases[] = {{"-d", true}, {"-D", true}, {"/d", true}, {"/D", true}};
  for (const auto& c : cases) EXPECT_EQ(ParseOptions({c.Arg}).Debug, c.Debug) << c.Arg;
  EXPECT_FALSE(ParseOptions({}).Debug);
  // The switch is matched as a whole: a doubled letter, a letter without its prefix or another
  // letter after the slash is an error and is not ignored.
  for (const char* bad : {"-dd", "d", "/x"}) EXPECT_THROW(ParseOptions({bad}), TOptionError) << bad;
}

TEST(HeadlessOptionsTest, DeadZoneTextThatIsNoNumberCountsAsTen) {
  for (const char* text : {"abc", "", "12%", "nan", "inf"})
    EXPECT_FLOAT_EQ(ParseOptions({"--dead-zone", text}).DeadZone(), 0.10f) << text;
  EXPECT_FLOAT_EQ(ParseOptions({"--dead-zone", "0"}).DeadZone(), 0.0f);
  EXPECT_FLOAT_EQ(ParseOptions({"--dead-zone", "2.5e1"}).DeadZone(), 0.25f);
}

TEST(HeadlessOptionsTest, BadCommandLinesGiveOneClearLine) {
  // Several rows sit right beside an accepted value: 65536 is one more than a 16-bit port can
  // hold, mouse speed 21 is one above the accepted 20, and "Cubic" differs from "cubic" only in
  // case. The rows with a lone option check that a missing value is reported. --allow takes one
  // plain address, with no port and no network prefix.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},           {"--client", "wii"},    {"--port", "65536"},       {"--port", "80x"},
      {"--port"},            {"--mouse-speed", "4"}, {"--mouse-speed", "21"},   {"--mouse-speed", "1.5"},
      {"--output", "sound"}, {"--output", "log:"},   {"--media", "/no/such/dir/x"}, {"--headless=yes"},
      {"--pointer-smoothing", "yes"}, {"--pointer-curve", "Cubic"}, {"--pointer-curve"},
      {"--allow", "console"}, {"--allow", "192.168.1"}, {"--allow", "192.168.1.256"}, {"--allow", ""},
      {"--allow", "192.168.1.5:4242"}, {"--allow", "192.168.1.0/24"}, {"--allow"},
  };
  for (const auto& args : cases) {
    try {
      ParseOptions(args);
      ADD_FAILURE() << "accepted " << args[0];
    } catch (const TOptionError& e) {
      // The message is printed as one line on standard error, which CommandLineAnswers in the run
      // test counts, so it must not bring its own line break.
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
}

// One address outside the local networks refuses the whole command line, even beside a good one.
// Because --allow-any-sender lifts the limit in either order, the addresses can be judged only
// once all arguments are read.
TEST(HeadlessOptionsTest, AllowTakesAddressesOfTheLocalNetworksUnlessAnySenderIsAllowed) {
  const struct {
    std::vector<std::string> Args;
    std::vector<std::string> Allowed;  // empty: refused
  } cases[] = {
      {{"--allow", "192.168.1.23"}, {"192.168.1.23"}},
      {{"--allow=10.0.0.7", "--allow", "172.31.255.1"}, {"10.0.0.7", "172.31.255.1"}},
      {{"--allow", "169.254.3.4"}, {"169.254.3.4"}},
      {{"--allow", "127.0.0.2"}, {"127.0.0.2"}},
      {{"--allow", "fe80::1"}, {"fe80::1"}},
      {{"--allow", "fd12:3456::9"}, {"fd12:3456::9"}},
      {{"--allow", "::ffff:192.168.1.5"}, {"192.168.1.5"}},  // as datagrams from it are seen
      {{"--allow", "8.8.8.8"}, {}},
      {{"--allow", "172.32.0.1"}, {}},                      // just past 172.16/12
      {{"--allow", "192.168.1.23", "--allow", "2001:db8::1"}, {}},
      {{"--allow", "::ffff:8.8.8.8"}, {}},
      {{"--allow", "8.8.8.8", "--allow-any-sender"}, {"8.8.8.8"}},  // either order
      {{"--allow-any-sender", "--allow", "2001:db8::1"}, {"2001:db8::1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.back());
    if (!c.Allowed.empty()) {
      EXPECT_EQ(ParseOptions(c.Args).AllowSenders, c.Allowed);
      continue;
    }
    try {
      ParseOptions(c.Args);
      ADD_FAILURE() << "accepted";
    } catch (const TOptionError& e) {
      // The refusal has to name the option that lifts it, so the user learns the way out from the
      // message alone.
      const std::string message = e.what();
      EXPECT_NE(message.find("--allow-any-sender"), std::string::npos) << message;
      EXPECT_NE(message.find("outside the local networks"), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos);
    }
  }
  // The remembered options count too: a base that allows any sender takes any address.
  THeadlessOptions anySender;
  // The second argument of ParseOptions is the set of options to start from; the arguments are
  // applied on top of it.
  anySender.AllowAnySender = true;
  EXPECT_EQ(ParseOptions({"--allow", "8.8.8.8"}, anySender).AllowSenders, std::vector<std::string>{"8.8.8.8"});
}

TEST(HeadlessOptionsTest, HelpListsEveryOption) {
  const std::string usage = UsageText();
  // Goes through the option table itself, so a new row that the help text leaves out fails here
  // without a change to the test.
  for (const auto& row : OptionTable()) EXPECT_NE(usage.find(row.Name), std::string::npos) << row.Name;
}

TEST(ClientAddressTest, FormatsForEachClientType) {
  // Port 80 is what a browser uses for http when none is given, so it is left out. The homebrew
  // address carries its port in every case, 80 included.
  EXPECT_EQ(FormatClientAddress(TClientType::InternetBrowser, "192.168.1.5", 80), "http://192.168.1.5");
  EXPECT_EQ(FormatClientAddress(TClientType::InternetBrowser, "192.168.1.5", 8080), "http://192.168.1.5:8080");
  EXPECT_EQ(FormatClientAddress(TClientType::Homebrew, "192.168.1.5", 4242), "192.168.1.5:4242");
  EXPECT_EQ(FormatClientAddress(TClientType::Homebrew, "10.0.0.2", 80), "10.0.0.2:80");
}

TEST(ClientAddressTest, ListsIPv4AddressesInOrderElseTheFirstAddress) {
  const auto browser = TClientType::InternetBrowser;
  EXPECT_EQ(ClientAddressList(browser, {"127.0.0.1", "192.168.1.5", "fe80::1", "10.0.0.2"}, 80),
            (std::vector<std::string>{"http://192.168.1.5", "http://10.0.0.2"}));
  EXPECT_EQ(ClientAddressList(TClientType::Homebrew, {"::1", "fd00::5", "fe80::1"}, 4242),
            std::vector<std::string>{"fd00::5:4242"});
  EXPECT_EQ(ClientAddressList(browser, {"127.0.0.1", "::1"}, 8080), std::vector<std::string>{"http://127.0.0.1:8080"});
  EXPECT_TRUE(ClientAddressList(browser, {}, 80).empty());
}

}  // namespace
}  // namespace kestrova
