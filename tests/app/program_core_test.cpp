// The core as both faces use it, in this process: server control with the reason on failure,
// the options, the pairing switch. The servers listen on real sockets of 127.0.0.1.

#include "app/program_core.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <gtest/gtest.h>

#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::TTestClient;

// A core with the program's own files in a folder of the test's, its output logged nowhere.
class ProgramCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    Folder = std::filesystem::temp_directory_path() / ("kestrova-core-" + std::to_string(random()));
    std::filesystem::create_directories(Folder);
    setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    Core = TProgramCore::Connected("log:/dev/null", View, TConsoleSwitches::InPass, Warnings);
  }
  void TearDown() override {
    Core.reset();
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }

  // POST /button from the program's own page, without a pairing cookie: the answer's status.
  int PostButton(uint16_t port) {
    TTestClient client(port);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string body = R"({"wiiUGamePad":{"hold":0}})";
    client.Send("POST /button HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
    return client.ReadResponse().Status;
  }

  std::filesystem::path Folder;
  TNullUpdateView View;
  std::ostringstream Warnings;
  std::unique_ptr<TProgramCore> Core;
};

// A face edits the bindings, the regions and the motion on its own thread while the passes run on
// another: every edit waits for the pass that runs, and a pass never walks a list that an edit is
// changing.
TEST_F(ProgramCoreTest, EditsOnTheFacesThreadNeverMeetAPass) {
  TWiiUGamePad& pad = *Core->Controllers().GamePad;
  // A held and a finger on the screen, where the regions below lie.
  pad.SetButtons(0x8000);
  pad.tpTouch = true;
  pad.tpX = 200;
  pad.tpY = 100;
  TGameControl* a = nullptr;
  for (const auto& control : pad.Controls)
    if (control->Name == "A") a = control.get();
  Core->Bindings().BindControl(a, 0x001E0000);
  const size_t bound = Core->Bindings().size();
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread parser([&] {
    while (!stop) {
      Core->RunUpdate();
      ++passes;
    }
  });
  // The edits start once the passes run: on a busy machine the thread may start late.
  for (int i = 0; i < 10000 && passes == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  TMotionSettings motion = Core->Motion().Settings();
  for (int i = 0; i < 400; ++i) {
    // Enough regions that adding one moves the bindings' block.
    std::vector<TScreenRegion*> added;
    for (int n = 0; n < 8; ++n)
      added.push_back(&Core->Regions().AddRegion(0x001F0000 + n, "", {0, 0, 427, 240}, true));
    Core->Regions().SetRect(*added[0], {50, 20, 150, 80});
    Core->Bindings().SetAssignment(a, i % 2 == 0 ? 0x00200000 : 0x001E0000);
    motion.Trackpad = i % 2 == 0;
    Core->Motion().Configure(motion);
    for (TScreenRegion* region : added) Core->Regions().RemoveRegion(region);
  }
  stop = true;
  parser.join();
  EXPECT_GT(passes.load(), 0);
  EXPECT_EQ(Core->Regions().size(), 0u);
  EXPECT_EQ(Core->Bindings().size(), bound);
  EXPECT_EQ(Core->Bindings().Find(a)->Code, 0x001E0000u);
}

TEST_F(ProgramCoreTest, StartsWithTheDefaultsOfThePartsThatUseThem) {
  const TProgramOptions defaults;
  EXPECT_DOUBLE_EQ(Core->DeadZonePercent(), TControllerSet::DefaultDeadZonePercent);
  EXPECT_DOUBLE_EQ(defaults.DeadZonePercent, TControllerSet::DefaultDeadZonePercent);
  EXPECT_EQ(Core->MouseSpeed(), TMouseSpeed::Default);
  EXPECT_EQ(defaults.MouseSpeed, TMouseSpeed::Default);
  EXPECT_EQ(Core->PointerCurve(), DefaultPointerCurve);
  EXPECT_EQ(Core->PointerSmoothing(), TPointerMotion::DefaultSmoothing);
  EXPECT_EQ(Core->MediaFolder(), "");
  EXPECT_TRUE(Core->PairingRequired());
  for (const TClientType client : {TClientType::InternetBrowser, TClientType::Homebrew}) {
    EXPECT_FALSE(Core->ServerRunning(client));
    TProgramOptions options;
    options.Client = client;
    EXPECT_EQ(options.EffectivePort(), DefaultPort(client));
  }
}

TEST_F(ProgramCoreTest, ApplyOptionsSetsEverythingTheCoreRunsWithAtOnce) {
  TProgramOptions options;
  options.DeadZonePercent = 25;
  options.MouseSpeed = 7;
  options.PointerCurve = TPointerCurve::Cubic;
  options.PointerSmoothing = false;
  options.MediaFolder = Folder.string();
  Core->ApplyOptions(options);
  EXPECT_DOUBLE_EQ(Core->DeadZonePercent(), 25);
  // The controllers have it before any start.
  EXPECT_FLOAT_EQ(Core->Controllers().GamePad->DeadZone(), 0.25f);
  EXPECT_FLOAT_EQ(Core->Controllers().Remotes[2]->Nunchuk->DeadZone(), 0.25f);
  EXPECT_EQ(Core->MouseSpeed(), 7);
  EXPECT_EQ(Core->PointerCurve(), TPointerCurve::Cubic);
  EXPECT_FALSE(Core->PointerSmoothing());
  EXPECT_EQ(Core->MediaFolder(), (Folder / "").string());
  // A speed outside the track is limited to it, as the slider would.
  Core->SetMouseSpeed(50);
  EXPECT_EQ(Core->MouseSpeed(), TMouseSpeed::Maximum);
}

TEST_F(ProgramCoreTest, EachStartGivesTheControllersTheDeadZoneThenListens) {
  for (const TClientType client : {TClientType::Homebrew, TClientType::InternetBrowser}) {
    SCOPED_TRACE(client == TClientType::Homebrew ? "homebrew" : "browser");
    Core->SetDeadZonePercent(12.5);
    // Whatever else set the controllers' dead zone since, the start gives them the core's.
    Core->Controllers().SetDeadZone(0.5f);
    const TServerStart server = Core->StartServer(client, 0, true);
    EXPECT_TRUE(Core->ServerRunning(client));
    EXPECT_FALSE(Core->ServerRunning(client == TClientType::Homebrew ? TClientType::InternetBrowser
                                                                     : TClientType::Homebrew));
    EXPECT_NE(server.Port, 0);
    EXPECT_EQ(Core->ServerPort(client), server.Port);
    EXPECT_EQ(server.Note, "");
    EXPECT_FLOAT_EQ(Core->Controllers().GamePad->DeadZone(), 0.125f);
    EXPECT_FLOAT_EQ(Core->Controllers().GameCubes[3]->DeadZone(), 0.125f);
    Core->StopServer(client);
    EXPECT_FALSE(Core->ServerRunning(client));
  }
}

TEST_F(ProgramCoreTest, AStartThatFailsSaysWhy) {
  boost::asio::io_context io;
  boost::asio::ip::udp::socket udp(io, {boost::asio::ip::udp::v4(), 0});
  boost::asio::ip::tcp::acceptor tcp(io, {boost::asio::ip::tcp::v4(), 0});
  const uint16_t udpTaken = udp.local_endpoint().port(), tcpTaken = tcp.local_endpoint().port();
  const struct {
    const char* What;
    TClientType Client;
    uint16_t Port;  // 0: the port the homebrew server already runs on
    std::string Reason;
  } cases[] = {
      {"UDP port taken", TClientType::Homebrew, udpTaken,
       "Could not listen on UDP port " + std::to_string(udpTaken) + ": "},
      {"TCP port taken", TClientType::InternetBrowser, tcpTaken,
       "Could not listen on port " + std::to_string(tcpTaken) + ": "},
      {"already running", TClientType::Homebrew, 0, "The UDP server is already active"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Port == 0) Core->StartServer(TClientType::Homebrew, 0, true);
    try {
      Core->StartServer(c.Client, c.Port, true);
      ADD_FAILURE() << "started";
    } catch (const TServerStartError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Reason, 0), 0u) << e.what();
      EXPECT_EQ(e.Advice, "");
    }
  }
  // The failed browser start left the running homebrew server alone.
  EXPECT_TRUE(Core->ServerRunning(TClientType::Homebrew));
  EXPECT_FALSE(Core->ServerRunning(TClientType::InternetBrowser));
}

// One switch for both kinds of console: browsers without a pairing cookie and homebrew senders
// that are not approved are refused while it is on, taken while it is off.
TEST_F(ProgramCoreTest, ThePairingSwitchActsOnBrowsersAndHomebrewAlike) {
  const uint16_t port = Core->StartServer(TClientType::InternetBrowser, 0, true).Port;
  const auto sender = boost::asio::ip::make_address("192.0.2.60");
  for (const bool required : {true, false, true}) {
    SCOPED_TRACE(required);
    Core->SetPairingRequired(required);
    EXPECT_EQ(Core->PairingRequired(), required);
    EXPECT_EQ(PostButton(port), required ? 403 : 200);
    EXPECT_EQ(Core->SenderGate().Allows(sender), !required);
  }
  EXPECT_TRUE(Core->Consoles().empty());
}

TEST_F(ProgramCoreTest, OpenPairingOpensTheWindowOfTheClientType) {
  // No browser is paired yet: the window is open until the first pairing.
  const TConsolePairing::TWindow first = Core->PairingWindow();
  ASSERT_TRUE(first.Open);
  EXPECT_FALSE(first.End);
  // Asked for, it draws a new code; it still waits for the first pairing.
  EXPECT_FALSE(Core->OpenPairing(TClientType::InternetBrowser));
  const std::string code = Core->PairingWindow().Code;
  EXPECT_NE(code, first.Code);
  ASSERT_EQ(Core->PairingGate().TryCode("192.0.2.9", code, "192.0.2.9 (Wii U)").Result,
            TConsolePairing::TAttempt::TResult::Paired);
  EXPECT_FALSE(Core->PairingWindow().Open);
  // With a console paired, it is open for a while.
  const auto before = std::chrono::steady_clock::now();
  const auto browserEnd = Core->OpenPairing(TClientType::InternetBrowser);
  ASSERT_TRUE(browserEnd);
  EXPECT_EQ(Core->PairingWindow().End, browserEnd);
  EXPECT_GE(*browserEnd - before, TConsolePairing::UserWindowLength);

  // Homebrew: the first new sender is approved and kept, the next one is not.
  const auto homebrewEnd = Core->OpenPairing(TClientType::Homebrew);
  ASSERT_TRUE(homebrewEnd);
  EXPECT_GE(*homebrewEnd - before, TConsolePairing::UserWindowLength);
  std::string approved;
  TConsoleEvents events;
  events.SenderApproved = [&](const std::string& address) { approved = address; };
  Core->SetConsoleEvents(std::move(events));
  EXPECT_TRUE(Core->SenderGate().Allows(boost::asio::ip::make_address("192.0.2.70")));
  EXPECT_EQ(approved, "192.0.2.70");
  EXPECT_FALSE(Core->SenderGate().Allows(boost::asio::ip::make_address("192.0.2.71")));
  const std::vector<TApprovedConsole> consoles = Core->Consoles();
  ASSERT_EQ(consoles.size(), 2u);
  EXPECT_EQ(consoles[0].Label, "192.0.2.9 (Wii U)");
  EXPECT_EQ(consoles[1].Address, "192.0.2.70");
  Core->RemoveConsole(1);
  EXPECT_EQ(Core->Consoles().size(), 1u);
}

}  // namespace
}  // namespace kestrova
