// The XTest backend seen from outside: a second X client listening for raw XInput2 events on the
// root window of an Xvfb that this test starts and stops.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mapping/update_cycle.h"
#include "output/linux/xtest_input_simulation.h"
#include "mapping/startup_bindings.h"
#include "xvfb_server.h"

// Xlib's macros (KeyPress, None, Success) clash with other headers, so X comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace kestrova {
namespace {

// The second client: records raw key and button presses and releases from every device.
class TRawListener {
 public:
  explicit TRawListener(const std::string& name) {
    Handle = XOpenDisplay(name.c_str());
    if (!Handle) return;
    int event, error;
    if (!XQueryExtension(Handle, "XInputExtension", &Opcode, &event, &error)) return;
    int major = 2, minor = 0;
    if (XIQueryVersion(Handle, &major, &minor) != Success) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XISelectEvents(Handle, DefaultRootWindow(Handle), &mask, 1);
    XSync(Handle, False);
    Ready = true;
  }
  ~TRawListener() {
    if (Handle) XCloseDisplay(Handle);
  }

  struct TSeen {
    int Type;
    int Detail;
    bool operator==(const TSeen&) const = default;
  };

  // Collects events until count have arrived or the time is up.
  std::vector<TSeen> Collect(size_t count, std::chrono::milliseconds timeout) {
    std::vector<TSeen> seen;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (seen.size() < count) {
      while (XPending(Handle)) {
        XEvent ev;
        XNextEvent(Handle, &ev);
        if (ev.xcookie.type == GenericEvent && ev.xcookie.extension == Opcode && XGetEventData(Handle, &ev.xcookie)) {
          auto* raw = static_cast<XIRawEvent*>(ev.xcookie.data);
          seen.push_back({ev.xcookie.evtype, raw->detail});
          XFreeEventData(Handle, &ev.xcookie);
        }
      }
      if (seen.size() >= count) break;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{ConnectionNumber(Handle), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
    }
    return seen;
  }

  bool Ready = false;

 private:
  Display* Handle = nullptr;
  int Opcode = 0;
};

class XTestEndToEnd : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string binary = FindXvfb();
    if (binary.empty()) return;
    Server = new TXvfb(binary);
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    if (!Server) GTEST_SKIP() << "Xvfb is not installed: the XTest end-to-end tests need it (scripts/setup installs xvfb)";
    ASSERT_FALSE(Server->Name.empty()) << "Xvfb did not start";
    Listener = std::make_unique<TRawListener>(Server->Name);
    ASSERT_TRUE(Listener->Ready) << "no XInput2 listener on " << Server->Name;
    Service = std::make_unique<TXTestInputSimulation>(Server->Name);
  }

  static TXvfb* Server;
  std::unique_ptr<TRawListener> Listener;
  std::unique_ptr<TXTestInputSimulation> Service;
};
TXvfb* XTestEndToEnd::Server = nullptr;

using TSeen = TRawListener::TSeen;

TEST_F(XTestEndToEnd, QueuedKeysReachTheServerTogetherAtSendQueue) {
  Service->KeyDown(0x001E0000);  // A: evdev 30, X keycode 38
  Service->KeyDown(0x01480000);  // Up: evdev 103, X keycode 111
  EXPECT_TRUE(Listener->Collect(1, std::chrono::milliseconds(300)).empty()) << "events left before SendQueue";
  Service->SendQueue();
  EXPECT_EQ(Service->FlushCount(), 1u);
  auto seen = Listener->Collect(2, std::chrono::seconds(5));
  EXPECT_EQ(seen, (std::vector<TSeen>{{XI_RawKeyPress, 38}, {XI_RawKeyPress, 111}}));

  Service->KeyUp(0x001E0000);
  Service->KeyUp(0x01480000);
  Service->KeyDown(0x01450000);  // Num Lock: evdev 69, X keycode 77
  Service->KeyUp(0x01450000);
  Service->SendQueue();
  EXPECT_EQ(Service->FlushCount(), 2u);
  seen = Listener->Collect(4, std::chrono::seconds(5));
  EXPECT_EQ(seen, (std::vector<TSeen>{{XI_RawKeyRelease, 38}, {XI_RawKeyRelease, 111}, {XI_RawKeyPress, 77},
                                      {XI_RawKeyRelease, 77}}));
}

TEST_F(XTestEndToEnd, ButtonsAndWheel) {
  Service->MouseClick(2);      // right: X button 3
  Service->MouseClick(4);      // extra 1: X button 8
  Service->MouseWheel(3, 120); // right: X button 7
  Service->MouseWheel(1, -240);  // up by a negative amount: two notches down, X button 5
  Service->SendQueue();
  EXPECT_EQ(Service->FlushCount(), 1u);
  auto seen = Listener->Collect(5, std::chrono::seconds(5));
  EXPECT_EQ(seen, (std::vector<TSeen>{{XI_RawButtonPress, 3}, {XI_RawButtonPress, 8}, {XI_RawButtonPress, 7},
                                      {XI_RawButtonPress, 5}, {XI_RawButtonPress, 5}}));
}

TEST_F(XTestEndToEnd, AnUpdatePassPressesAndReleasesTheBoundKey) {
  TControllerSet controllers;
  TControlBindings bindings;
  BindStartUpControls(bindings, controllers);
  TNullUpdateView view;
  TPlatformServices services;
  std::shared_ptr<TXTestInputSimulation> service = std::move(Service);
  services.AddPlatformService(IID_IFMXInputSimulationService, service);
  TUpdateCycle cycle(controllers, bindings, view, services);

  controllers.GamePad->SetButtons(0x8000 | 0x0200);  // A and Up: the A key and the Up arrow
  cycle.Run();
  auto seen = Listener->Collect(2, std::chrono::seconds(5));
  ASSERT_EQ(seen.size(), 2u);
  // The walk goes in control order, which is not the order of the keys; both arrive in one flush.
  EXPECT_TRUE((seen == std::vector<TSeen>{{XI_RawKeyPress, 38}, {XI_RawKeyPress, 111}}) ||
              (seen == std::vector<TSeen>{{XI_RawKeyPress, 111}, {XI_RawKeyPress, 38}}));
  EXPECT_EQ(service->FlushCount(), 1u);

  // Up stays held and is pressed again with every message; A is released once.
  controllers.GamePad->SetButtons(0x0200);
  cycle.Run();
  seen = Listener->Collect(2, std::chrono::seconds(5));
  EXPECT_TRUE((seen == std::vector<TSeen>{{XI_RawKeyRelease, 38}, {XI_RawKeyPress, 111}}) ||
              (seen == std::vector<TSeen>{{XI_RawKeyPress, 111}, {XI_RawKeyRelease, 38}}));
  controllers.GamePad->SetButtons(0);
  cycle.Run();
  EXPECT_EQ(Listener->Collect(1, std::chrono::seconds(5)), (std::vector<TSeen>{{XI_RawKeyRelease, 111}}));
  EXPECT_EQ(service->FlushCount(), 3u);
}

TEST_F(XTestEndToEnd, AnEmptyUpdateDoesNotFlush) {
  Service->SendQueue();
  EXPECT_EQ(Service->FlushCount(), 0u);
}

}  // namespace
}  // namespace kestrova
