/*
 * Runs command lines through ParseOptions and lists of local addresses through ClientAddressList,
 * and compares the results with fixed expectations. ParseOptions returns a TProgramOptions, built
 * on a base when one is passed as second argument, and refuses bad input by throwing TOptionError,
 * so the refusal tests catch that type and look at its text. The address tests build on
 * FormatClientAddress: it is checked by itself first, then used to spell the expected entries of
 * the longest ordering table. No server is started, and the tests share no state, so they can run
 * in any order.
 */
#include "app/program_options.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(ProgramOptionsTest, Defaults) {
  const auto o = ParseOptions({"--headless"});
  EXPECT_TRUE(o.Headless);
  EXPECT_EQ(o.Client, TClientType::InternetBrowser);
  // No port was given, so EffectivePort falls back on the client type: 80 for the browser here,
  // and 4242 below, where only the client changes.
  EXPECT_EQ(o.EffectivePort(), 80);
  EXPECT_DOUBLE_EQ(o.DeadZonePercent, 10);
  EXPECT_EQ(o.MouseSpeed, 12);
  EXPECT_EQ(o.Output, "auto");
  EXPECT_FALSE(o.AllowAnySender);
  EXPECT_TRUE(o.PointerSmoothing);
  EXPECT_EQ(o.PointerCurve, TPointerCurve::Linear);
  EXPECT_EQ(ParseOptions({"--client", "homebrew"}).EffectivePort(), 4242);
}

TEST(ProgramOptionsTest, ReadsEveryOption) {
  // Mixes the two spellings, "--name=value" and "--name value", in one command line; both have to
  // keep working side by side. The decimal comma in "12,5" must be read as 12.5, not cut off at
  // 12.
  const auto o = ParseOptions({"--client=homebrew", "--port", "5000", "--media", ".", "--dead-zone", "12,5",
                               "--mouse-speed", "20", "--output", "log:/tmp/x.log", "--allow-any-sender",
                               "--pointer-smoothing", "off", "--pointer-curve=cubic"});
  EXPECT_EQ(o.Client, TClientType::Homebrew);
  EXPECT_EQ(o.EffectivePort(), 5000);
  EXPECT_EQ(o.MediaFolder, ".");
  EXPECT_DOUBLE_EQ(o.DeadZonePercent, 12.5);
  EXPECT_EQ(o.MouseSpeed, 20);
  EXPECT_EQ(o.Output, "log:/tmp/x.log");
  EXPECT_TRUE(o.AllowAnySender);
  EXPECT_FALSE(o.PointerSmoothing);
  EXPECT_EQ(o.PointerCurve, TPointerCurve::Cubic);
  EXPECT_EQ(ParseOptions({"--pointer-curve", "quadratic"}).PointerCurve, TPointerCurve::Quadratic);
}

TEST(ProgramOptionsTest, SettingsFileAndTheWindowDebugSwitch) {
  EXPECT_EQ(ParseOptions({"--settings", "my.xml"}).SettingsFile, "my.xml");
  EXPECT_EQ(ParseOptions({}).SettingsFile, "");
  const struct {
    const char* Arg;
    bool Debug;
  } cases[] = {{"-d", true}, {"-D", true}, {"/d", true}, {"/D", true}};
  for (const auto& c : cases) EXPECT_EQ(ParseOptions({c.Arg}).Debug, c.Debug) << c.Arg;
  EXPECT_FALSE(ParseOptions({}).Debug);
  // The match is on the whole argument: a doubled letter, a letter without its dash or slash, and
  // another letter after the slash are each refused rather than ignored.
  for (const char* bad : {"-dd", "d", "/x"}) EXPECT_THROW(ParseOptions({bad}), TOptionError) << bad;
}

TEST(ProgramOptionsTest, ProfileOptions) {
  const TProgramOptions none = ParseOptions({});
  EXPECT_EQ(none.Profile, "");
  EXPECT_FALSE(none.ListProfiles);
  // Three states: nullopt means the command line said nothing, which must stay distinct from an
  // explicit off. A plain bool would lose that difference.
  EXPECT_EQ(none.AutoSwitch, std::nullopt);
  const TProgramOptions o = ParseOptions({"--profile", "Mario Kart", "--list-profiles", "--auto-switch=off"});
  EXPECT_EQ(o.Profile, "Mario Kart");
  EXPECT_TRUE(o.ListProfiles);
  EXPECT_EQ(o.AutoSwitch, false);
  EXPECT_EQ(ParseOptions({"--auto-switch", "on"}).AutoSwitch, true);
}

TEST(ProgramOptionsTest, DeadZoneTakesPercentsFromZeroToHundredOnly) {
  const struct {
    const char* Text;
    // The sign can serve as the marker because no accepted value is below zero; 0 itself is a
    // valid percentage and takes the accepting branch. The refused rows include "nan", for which
    // comparisons with both limits are false, and "1e999", which is beyond the range of a double.
    double Percent;  // negative: refused
  } cases[] = {
      {"12.5", 12.5},   {"12,5", 12.5},   {"0", 0},      {"100", 100},    {" 7 ", 7},      {"100.0", 100},
      {"2.5e1", 25},
      {"abc", -1},      {"-1", -1},       {"101", -1},   {"1e999", -1},   {"100.01", -1},  {"-0.5", -1},
      {"", -1},         {"12%", -1},      {"nan", -1},   {"inf", -1},     {"10 20", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    if (c.Percent >= 0) {
      EXPECT_DOUBLE_EQ(ParseOptions({"--dead-zone", c.Text}).DeadZonePercent, c.Percent);
      continue;
    }
    try {
      // Joined with "=" so that a text such as "-1" or the empty one clearly belongs to the option
      // and cannot pass for a separate argument.
      ParseOptions({"--dead-zone=" + std::string(c.Text)});
      // ADD_FAILURE records the failure without throwing or returning, so the remaining rows are
      // still tried.
      ADD_FAILURE() << "accepted";
    } catch (const TOptionError& e) {
      // As the other options say it: the option, what it takes and the text given.
      EXPECT_EQ(std::string(e.what()), "--dead-zone needs a number from 0 to 100, not '" + std::string(c.Text) + "'");
    }
  }
}

TEST(ProgramOptionsTest, BadCommandLinesGiveOneClearLine) {
  // Each row breaks one rule: an unknown option, a missing or empty value, a value on a switch
  // that takes none, a number just out of range, or a wrong form. 65536 is one more than 16 bits
  // hold, 21 is one above the mouse speed accepted in ReadsEveryOption, and "Cubic" shows that
  // curve names are case-sensitive.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},           {"--client", "wii"},    {"--port", "65536"},       {"--port", "80x"},
      {"--port"},            {"--mouse-speed", "4"}, {"--mouse-speed", "21"},   {"--mouse-speed", "1.5"},
      {"--output", "sound"}, {"--output", "log:"},   {"--media", "/no/such/dir/x"}, {"--headless=yes"},
      {"--pointer-smoothing", "yes"}, {"--pointer-curve", "Cubic"}, {"--pointer-curve"},
      {"--allow", "console"}, {"--allow", "192.168.1"}, {"--allow", "192.168.1.256"}, {"--allow", ""},
      {"--allow", "192.168.1.5:4242"}, {"--allow", "192.168.1.0/24"}, {"--allow"},
      {"--profile"}, {"--profile", ""}, {"--list-profiles=yes"}, {"--auto-switch", "yes"}, {"--auto-switch"},
  };
  for (const auto& args : cases) {
    try {
      ParseOptions(args);
      ADD_FAILURE() << "accepted " << args[0];
    } catch (const TOptionError& e) {
      // Only the shape of the message is fixed here, one line and not empty, so the wording can
      // change without touching this table.
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
}

TEST(ProgramOptionsTest, AllowTakesAddressesOfTheLocalNetworksUnlessAnySenderIsAllowed) {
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
      const std::string message = e.what();
      // The refusal has to name the switch that lifts it as well as the reason.
      EXPECT_NE(message.find("--allow-any-sender"), std::string::npos) << message;
      EXPECT_NE(message.find("outside the local networks"), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos);
    }
  }
  // The remembered options count too: a base that allows any sender takes any address.
  TProgramOptions anySender;
  anySender.AllowAnySender = true;
  EXPECT_EQ(ParseOptions({"--allow", "8.8.8.8"}, anySender).AllowSenders, std::vector<std::string>{"8.8.8.8"});
}

TEST(ProgramOptionsTest, HelpListsEveryOption) {
  const std::string usage = UsageText();
  // Driven by the option table itself, so a new row that the help text does not mention fails here
  // without any change to the test.
  for (const auto& row : OptionTable()) EXPECT_NE(usage.find(row.Name), std::string::npos) << row.Name;
}

TEST(ClientAddressTest, FormatsForEachClientType) {
  // Port 80 is the default of http and is left out of a browser address. Homebrew addresses carry
  // the port even when it is 80.
  EXPECT_EQ(FormatClientAddress(TClientType::InternetBrowser, "192.168.1.5", 80), "http://192.168.1.5");
  EXPECT_EQ(FormatClientAddress(TClientType::InternetBrowser, "192.168.1.5", 8080), "http://192.168.1.5:8080");
  EXPECT_EQ(FormatClientAddress(TClientType::Homebrew, "192.168.1.5", 4242), "192.168.1.5:4242");
  EXPECT_EQ(FormatClientAddress(TClientType::Homebrew, "10.0.0.2", 80), "10.0.0.2:80");
}

// Addresses with nothing known about their interfaces.
std::vector<TLocalAddress> Plain(std::initializer_list<const char*> texts) {
  std::vector<TLocalAddress> addresses;
  for (const char* text : texts) {
    TLocalAddress entry;
    entry.Address = text;
    addresses.push_back(entry);
  }
  return addresses;
}

TEST(ClientAddressTest, ListsIPv4AddressesInOrderElseTheFirstAddress) {
  const auto browser = TClientType::InternetBrowser;
  // Once there is an IPv4 address other than loopback, IPv6 ones are dropped and the rest keep
  // their order. Without one, a single entry remains: the first address that is not loopback, or,
  // if all are loopback, simply the first.
  EXPECT_EQ(ClientAddressList(browser, Plain({"127.0.0.1", "192.168.1.5", "fe80::1", "10.0.0.2"}), 80),
            (std::vector<std::string>{"http://192.168.1.5", "http://10.0.0.2"}));
  EXPECT_EQ(ClientAddressList(TClientType::Homebrew, Plain({"::1", "fd00::5", "fe80::1"}), 4242),
            std::vector<std::string>{"fd00::5:4242"});
  EXPECT_EQ(ClientAddressList(browser, Plain({"127.0.0.1", "::1"}), 8080),
            std::vector<std::string>{"http://127.0.0.1:8080"});
  EXPECT_TRUE(ClientAddressList(browser, {}, 80).empty());
}

TEST(ClientAddressTest, TheAddressOnTheWayToTheRouterComesFirstAndVirtualInterfacesLast) {
  // Names for the last two fields of each address below: on the default route, and on a virtual
  // interface.
  const bool route = true, virt = true;
  const struct {
    const char* Machine;
    std::vector<TLocalAddress> Addresses;
    std::vector<std::string> Expected;
  } cases[] = {
      {"container and virtual machine bridges before the card",
       {{"172.17.0.1", "docker0", false, virt},
        {"172.18.0.1", "br-3f2a", false, virt},
        {"192.168.122.1", "virbr0", false, virt},
        {"192.168.1.20", "eth0", route, false},
        {"10.0.0.5", "wlan0", false, false},
        {"fe80::1", "eth0", route, false}},
       {"192.168.1.20", "10.0.0.5", "172.17.0.1", "172.18.0.1", "192.168.122.1"}},
      {"public address on the default route, private one on a second card",
       {{"203.0.113.5", "eth0", route, false},
        {"172.17.0.1", "docker0", false, virt},
        {"192.168.1.20", "eth1", false, false}},
       {"192.168.1.20", "203.0.113.5", "172.17.0.1"}},
      {"no default route",
       {{"172.17.0.1", "docker0", false, virt},
        {"198.51.100.4", "eth1", false, false},
        {"192.168.1.20", "eth0", false, false},
        {"10.0.0.5", "wlan0", false, false}},
       {"192.168.1.20", "10.0.0.5", "198.51.100.4", "172.17.0.1"}},
      {"only virtual interfaces: the order given",
       {{"172.29.0.1", "vEthernet (WSL)", false, virt},
        {"192.168.56.1", "VirtualBox Host-Only Network", false, virt},
        {"10.211.55.2", "vmnet8", false, virt}},
       {"172.29.0.1", "192.168.56.1", "10.211.55.2"}},
      {"the default route on a bridge over the card",
       {{"192.168.56.1", "vboxnet0", false, virt},
        {"198.51.100.4", "tun0", false, virt},
        {"192.168.1.20", "br0", route, virt},
        {"10.0.0.5", "wlan0", false, false}},
       {"192.168.1.20", "10.0.0.5", "192.168.56.1", "198.51.100.4"}},
      {"public card before a virtual private one",
       {{"10.8.0.2", "wg0", false, virt}, {"198.51.100.4", "eth0", false, false}},
       {"198.51.100.4", "10.8.0.2"}},
      {"edges of the private ranges",
       {{"172.32.0.1", "eth0", false, false},
        {"172.15.0.1", "eth1", false, false},
        {"192.169.0.1", "eth2", false, false},
        {"11.0.0.1", "eth3", false, false},
        {"172.31.255.1", "eth4", false, false},
        {"172.16.0.1", "eth5", false, false}},
       {"172.31.255.1", "172.16.0.1", "172.32.0.1", "172.15.0.1", "192.169.0.1", "11.0.0.1"}},
      {"loopback left out even on the default route",
       {{"127.0.0.1", "lo", route, virt}, {"192.168.1.20", "eth0", false, false}},
       {"192.168.1.20"}},
      {"only IPv6: the first that is not loopback",
       {{"::1", "lo", false, virt}, {"fe80::1", "eth0", route, false}, {"fd00::5", "eth0", route, false}},
       {"fe80::1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Machine);
    std::vector<std::string> expected;
    for (const auto& address : c.Expected)
      expected.push_back(FormatClientAddress(TClientType::Homebrew, address, 4242));
    EXPECT_EQ(ClientAddressList(TClientType::Homebrew, c.Addresses, 4242), expected);
  }
}

}  // namespace
}  // namespace kestrova
