// The screen layout made from the regions: what goes into it, when its version moves, readers on
// other threads while the regions change, and the real program serving it from a settings file.

#include "app/screen_layout_source.h"

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "program_process.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::TProgram;
using testing::TTestClient;

struct TRegionsFixture {
  TControlBindings Bindings;
  TScreenRegions Regions{Bindings};
  TScreenLayoutSource Layout{Regions};
  std::vector<TLayoutBox> Boxes() const { return Layout.Snapshot()->Boxes; }
};

TEST(ScreenLayoutSourceTest, EnabledRegionsInPixelsWithTheirCaptionOrName) {
  TRegionsFixture f;
  EXPECT_EQ(f.Layout.Version(), 1u);
  EXPECT_EQ(f.Layout.Snapshot()->Version, 1u);
  EXPECT_EQ(f.Layout.Snapshot()->Profile, "Default");
  EXPECT_TRUE(f.Boxes().empty());
  f.Regions.AddRegion(0, "Jump", {10.25f, 20, 60.25f, 70}, true, "Leap");
  f.Regions.AddRegion(0, "Off", {0, 0, 50, 50}, false, "Hidden");
  f.Regions.AddRegion(0, "", {300, 190, 427, 240}, true);
  EXPECT_EQ(f.Boxes(), (std::vector<TLayoutBox>{{"Leap", 20.5f, 40, 120.5f, 140}, {"Region 3", 600, 380, 854, 480}}));
}

TEST(ScreenLayoutSourceTest, TheVersionMovesWithEveryChangeThePageShowsAndOnlyThen) {
  TRegionsFixture f;
  TScreenRegion& jump = f.Regions.AddRegion(0, "Jump", {0, 0, 50, 50}, true);
  TScreenRegion& fire = f.Regions.AddRegion(0, "Fire", {50, 0, 100, 50}, false);
  const struct {
    const char* Edit;
    std::function<void()> Apply;
    bool Moves;
  } cases[] = {
      {"rename", [&] { f.Regions.SetName(jump, "Leap"); }, true},
      {"caption", [&] { f.Regions.SetCaption(jump, "Up"); }, true},
      {"rename behind a caption", [&] { f.Regions.SetName(jump, "Hop"); }, false},
      {"caption removed: the name shows", [&] { f.Regions.SetCaption(jump, ""); }, true},
      {"move", [&] { f.Regions.SetRect(jump, {10, 10, 60, 60}); }, true},
      {"enable", [&] { f.Regions.SetEnabled(fire, true); }, true},
      {"disable", [&] { f.Regions.SetEnabled(fire, false); }, true},
      {"move a disabled region", [&] { f.Regions.SetRect(fire, {0, 100, 50, 150}); }, false},
      {"add a disabled region", [&] { f.Regions.AddRegion(0, "", {}, false); }, false},
      {"add", [&] { f.Regions.AddRegion(0, "", {}, true); }, true},
      {"another profile", [&] { f.Layout.SetProfile("Racing"); }, true},
      {"the same profile", [&] { f.Layout.SetProfile("Racing"); }, false},
      {"remove", [&] { f.Regions.RemoveRegion(&jump); }, true},
      {"remove all", [&] { f.Regions.RemoveAll(); }, true},
  };
  for (const auto& c : cases) {
    const uint64_t before = f.Layout.Version();
    c.Apply();
    EXPECT_EQ(f.Layout.Version(), before + (c.Moves ? 1 : 0)) << c.Edit;
    EXPECT_EQ(f.Layout.Snapshot()->Version, f.Layout.Version()) << c.Edit;
  }
  EXPECT_TRUE(f.Boxes().empty());
  EXPECT_EQ(f.Layout.Snapshot()->Profile, "Racing");
}

TEST(ScreenLayoutSourceTest, ReadersOnOtherThreadsAlwaysGetAWholeSnapshotAtLeastAsNewAsTheVersion) {
  TRegionsFixture f;
  TScreenRegion& region = f.Regions.AddRegion(0, "Drag", {0, 0, 50, 50}, true);
  std::atomic<bool> done{false};
  std::atomic<int> problems{0};
  std::atomic<int> reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      uint64_t last = 0;
      while (!done.load()) {
        const uint64_t version = f.Layout.Version();
        const auto snapshot = f.Layout.Snapshot();
        // Every snapshot of this drag holds the one region, whole: 100 pixels wide.
        const bool whole = snapshot->Boxes.size() == 1 && snapshot->Boxes[0].Right - snapshot->Boxes[0].Left == 100;
        if (version < last || snapshot->Version < version || !whole) ++problems;
        last = version;
        ++reads;
      }
    });
  }
  // The window drags the region across the screen, one step per mouse move.
  for (int step = 1; step <= 2000 || reads.load() < 20000; ++step) {
    const float x = static_cast<float>(step % 377 + 1);
    f.Regions.SetRect(region, {x, 0, x + 50, 50});
  }
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(problems.load(), 0);
  EXPECT_GT(f.Layout.Version(), 1000u);
}

TEST(ScreenLayoutSourceTest, GoneItStopsFollowingTheRegions) {
  TControlBindings bindings;
  TScreenRegions regions(bindings);
  { TScreenLayoutSource layout(regions); }
  EXPECT_FALSE(regions.OnChanged);
  regions.AddRegion(0, "", {}, true);  // nobody to tell
}

TEST(ScreenLayoutRunTest, TheProgramServesTheRegionsOfItsSettingsFileToThePagesBothWays) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(::testing::TempDir()) / "kestrova_layout_settings.xml";
  std::ofstream(file) << R"(<?xml version="1.0" encoding="utf-8"?>
<Setting os="Windows"><WiiUGamePad><Screen>
  <Box name="Jump" value="57" enabled="true" caption="Leap &amp; run"><Rect left="20.5" top="40" right="120.5" bottom="140"/></Box>
  <Box name="Hidden" value="0" enabled="false"><Rect left="0" top="0" right="10" bottom="10"/></Box>
  <Box name="Fire" value="0" enabled="true"><Rect left="600" top="300" right="854" bottom="480"/></Box>
</Screen></WiiUGamePad></Setting>
)";
  TProgram program({"--headless", "--port", "0", "--output", "log:/dev/null", "--no-pairing", "--settings", file.string()});
  ASSERT_EQ(program.ReadLine(), "URL to use in the Wii U Internet Browser:");
  const std::string address = program.ReadLine();
  const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
  const std::string expected =
      R"({"version":3,"profile":"Default","width":854,"height":480,"regions":[)"
      R"({"caption":"Leap & run","left":20.5,"top":40,"right":120.5,"bottom":140},)"
      R"({"caption":"Fire","left":600,"top":300,"right":854,"bottom":480}]})";
  // Loaded before the server started: version 1 with no regions, then one for each enabled one.
  TTestClient client(port);
  const auto answer = client.Request("GET", "/layout.json");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, expected);
  EXPECT_EQ(client.Request("GET", "/layout.json?since=3").Status, 204);
  TTestClient socket(port);
  ASSERT_EQ(socket.Upgrade().Status, 101);
  const auto frame = socket.ReadFrame();
  EXPECT_EQ(frame.Opcode, 1);
  EXPECT_EQ(frame.Payload, expected);
  kill(program.Pid, SIGTERM);
  EXPECT_EQ(program.Wait(), 0) << program.Errors();
  fs::remove(file);
}

}  // namespace
}  // namespace kestrova
