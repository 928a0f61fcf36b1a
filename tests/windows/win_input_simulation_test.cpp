/*
 * Tests how key and mouse actions turn into INPUT records and when those records are handed to
 * SendInput. Actions append to a queue; SendQueue passes the whole queue on and empties it. Most
 * tests give the simulation a function of their own in place of the system call, so the exact
 * bytes, the number of calls and the reaction to refused events can be compared. The last test
 * uses the real SendInput and therefore acts on the desktop it runs on.
 */
#include "output/windows/win_input_simulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace kestrova {
namespace {

INPUT Keyboard(WORD scan, DWORD flags) {
  INPUT record;
  // Clears the padding and the unused union members too, because SameBytes compares the whole
  // record and stray bytes would make equal records differ.
  std::memset(&record, 0, sizeof record);
  record.type = INPUT_KEYBOARD;
  record.ki.wScan = scan;
  record.ki.dwFlags = flags;
  return record;
}

INPUT Mouse(DWORD flags, DWORD data = 0, LONG dx = 0, LONG dy = 0) {
  INPUT record;
  std::memset(&record, 0, sizeof record);
  record.type = INPUT_MOUSE;
  record.mi.dwFlags = flags;
  record.mi.mouseData = data;
  record.mi.dx = dx;
  record.mi.dy = dy;
  return record;
}

// Every byte of the record counts, padding included: what SendInput receives.
bool SameBytes(const INPUT& a, const INPUT& b) { return std::memcmp(&a, &b, sizeof(INPUT)) == 0; }

// Calls[i] and Sizes[i] belong to the same call: the records passed and the record size given with
// them.
struct TSent {
  std::vector<std::vector<INPUT>> Calls;
  std::vector<int> Sizes;
};

// The simulation keeps a reference to sent, so sent must outlive it. The records are copied
// because the queue is emptied after sending, and returning count reports them as taken in full.
TWinInputSimulation Recording(TSent& sent) {
  return TWinInputSimulation([&sent](UINT count, INPUT* records, int size) -> UINT {
    sent.Calls.emplace_back(records, records + count);
    sent.Sizes.push_back(size);
    return count;
  });
}

struct TCase {
  const char* Label;
  std::function<void(TWinInputSimulation&)> Queue;
  std::vector<INPUT> Expected;
};

TEST(WinInputSimulationTest, RecordsAreBuiltByTheTable) {
  // Key codes carry the scan code in the high word: 0x001E0000 gives 0x1E. 0x01480000 gives
  // 0x0148, where the 0x100 bit also brings in the extended flag 0x0001. 0x000A is the scan code
  // flag 0x0008 plus the key-up flag 0x0002. Buttons 4 and 5 share their flags and differ in the
  // data, 1 or 2. Wheel directions 0 and 5 lie outside 1 to 4 and queue nothing. Moves are cut
  // toward zero, so -2.7 becomes -2, and a move cut to 0, 0 is still queued.
  const TCase cases[] = {
      {"key down A", [](auto& s) { s.KeyDown(0x001E0000); }, {Keyboard(0x1E, KEYEVENTF_SCANCODE)}},
      {"key up A", [](auto& s) { s.KeyUp(0x001E0000); }, {Keyboard(0x1E, 0x000A)}},
      {"extended Up arrow", [](auto& s) { s.KeyDown(0x01480000); }, {Keyboard(0x0148, 0x0008 | 0x0001)}},
      {"extended key up", [](auto& s) { s.KeyUp(0x01480000); }, {Keyboard(0x0148, 0x000A | 0x0001)}},
      {"code 0 ignored", [](auto& s) { s.KeyDown(0); s.KeyUp(0); }, {}},
      {"key press", [](auto& s) { s.KeyPress(0x00300000); },
       {Keyboard(0x30, KEYEVENTF_SCANCODE), Keyboard(0x30, 0x000A)}},
      {"mouse buttons", [](auto& s) { for (uint8_t b = 1; b <= 5; ++b) { s.MouseDown(b); s.MouseUp(b); } },
       {Mouse(0x0002), Mouse(0x0004), Mouse(0x0008), Mouse(0x0010), Mouse(0x0020), Mouse(0x0040),
        Mouse(0x0080, 1), Mouse(0x0100, 1), Mouse(0x0080, 2), Mouse(0x0100, 2)}},
      {"invalid buttons", [](auto& s) { s.MouseDown(0); s.MouseDown(6); s.MouseUp(255); }, {}},
      {"mouse click", [](auto& s) { s.MouseClick(4); }, {Mouse(0x0080, 1), Mouse(0x0100, 1)}},
      {"wheel", [](auto& s) { for (uint8_t d = 0; d <= 5; ++d) s.MouseWheel(d, 120); },
       {Mouse(0x0800, 120), Mouse(0x0800, DWORD(-120)), Mouse(0x1000, 120), Mouse(0x1000, DWORD(-120))}},
      {"moves truncate", [](auto& s) { s.MouseMove(-2.7f, 1.9f, false); s.MouseMove(0.9f, -0.9f, false); },
       {Mouse(0x0001, 0, -2, 1), Mouse(0x0001, 0, 0, 0)}},
      {"absolute move", [](auto& s) { s.MouseMove(100.5f, 200.0f, true); }, {Mouse(0x8001, 0, 100, 200)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TSent sent;
    TWinInputSimulation simulation = Recording(sent);
    c.Queue(simulation);
    // Stops the test on a size mismatch, since the loop below indexes the queue up to the expected
    // size.
    ASSERT_EQ(simulation.Queued().size(), c.Expected.size());
    for (size_t i = 0; i < c.Expected.size(); ++i) EXPECT_TRUE(SameBytes(simulation.Queued()[i], c.Expected[i])) << i;
    EXPECT_TRUE(sent.Calls.empty()) << "nothing is injected before SendQueue";
  }
}

TEST(WinInputSimulationTest, SendQueueInjectsEverythingInOneCall) {
  TSent sent;
  TWinInputSimulation simulation = Recording(sent);
  simulation.KeyDown(0x001E0000);
  simulation.MouseDown(1);
  simulation.MouseMove(3, -4, false);
  simulation.SendQueue();
  ASSERT_EQ(sent.Calls.size(), 1u);
  // 40 is sizeof(INPUT) in a 64-bit build; SendInput fails if the size it is given doesn't match.
  EXPECT_EQ(sent.Sizes[0], 40);
  ASSERT_EQ(sent.Calls[0].size(), 3u);
  EXPECT_TRUE(SameBytes(sent.Calls[0][0], Keyboard(0x1E, KEYEVENTF_SCANCODE)));
  EXPECT_TRUE(SameBytes(sent.Calls[0][1], Mouse(0x0002)));
  EXPECT_TRUE(SameBytes(sent.Calls[0][2], Mouse(0x0001, 0, 3, -4)));
  EXPECT_TRUE(simulation.Queued().empty());

  // An empty queue injects nothing.
  simulation.SendQueue();
  EXPECT_EQ(sent.Calls.size(), 1u);
  simulation.KeyUp(0x001E0000);
  // Drops the queued key-up without sending it, so the next SendQueue finds an empty queue and the
  // call count stays at 1.
  simulation.ClearQueue();
  simulation.SendQueue();
  EXPECT_EQ(sent.Calls.size(), 1u);
}

TEST(WinInputSimulationTest, RefusedEventsAreReported) {
  // Refused in part (a higher integrity level) or in whole: told each time; all taken: not told.
  for (UINT taken : {0u, 1u, 2u}) {
    SCOPED_TRACE(taken);
    TWinInputSimulation simulation([taken](UINT, INPUT*, int) -> UINT { return taken; });
    std::vector<std::string> told;
    simulation.OnRefused = [&told](const std::string& message) { told.push_back(message); };
    simulation.KeyDown(0x001E0000);
    simulation.KeyUp(0x001E0000);
    simulation.SendQueue();
    // Two records are queued, so taking 0 or 1 falls short and gives one message, while taking 2
    // gives none.
    EXPECT_EQ(told, taken < 2 ? std::vector<std::string>{RefusedInputMessage} : std::vector<std::string>{});
    // Refused events leave the queue as well, so a later SendQueue doesn't repeat them.
    EXPECT_TRUE(simulation.Queued().empty());
  }
}

TEST(WinInputSimulationTest, RealSendInputTakesTheRecords) {
  TWinInputSimulation simulation;  // the system's SendInput
  simulation.MouseDown(1);
  simulation.MouseMove(5, 7, false);
  simulation.SendQueue();
  EXPECT_TRUE(simulation.Queued().empty());
  // Injected input is processed asynchronously, so the button state is read after a short wait.
  Sleep(20);
  EXPECT_TRUE(GetAsyncKeyState(VK_LBUTTON) & 0x8000) << "the left button is down";
  // Without this release the left button would stay down for the whole desktop. The check above is
  // an EXPECT, so a failure there still lets the test get here.
  simulation.MouseUp(1);
  simulation.SendQueue();
  Sleep(20);
  EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
}

}  // namespace
}  // namespace kestrova
