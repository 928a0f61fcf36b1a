// A message stream through the whole core: queue -> parser thread and its update pass -> log
// backends of the keyboard, the joystick and both pads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../output/captured_log.h"
#include "intake/http_parser.h"
#include "mapping/update_cycle.h"
#include "output/log_input_simulation.h"
#include "output/log_vigem_api.h"
#include "output/log_vjoy_api.h"
#include "mapping/startup_bindings.h"
#include "output/vjoy_layout.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TGameControl* Control(TController& controller, const std::string& name) {
  for (auto& c : controller.Controls)
    if (c->Name == name) return c.get();
  return nullptr;
}

TEST(WholeCore, MessagesBecomeKeyJoystickAndPadLines) {
  TCapturedLog log;
  TPlatformServices services;
  services.AddPlatformService(IID_IFMXInputSimulationService, std::make_shared<TLogInputSimulation>(log.Log));
  TVJoy vjoy(std::make_unique<TLogVJoyApi>(log.Log));
  auto pads = std::make_shared<TLogViGEmApi>(log.Log);
  TXboxController xbox(pads);
  TDualShockController ds4(pads);
  ASSERT_TRUE(vjoy.Enabled());
  ASSERT_TRUE(xbox.Available());
  ASSERT_TRUE(ds4.Available());
  // The program plugs each device in at its first binding (the bindings below).
  ASSERT_TRUE(vjoy.PlugIn());
  ASSERT_TRUE(xbox.PlugIn());
  ASSERT_TRUE(ds4.PlugIn());

  TCircularBuffer queue;
  TControlBindings bindings;
  TNullUpdateView view;
  std::unique_ptr<TUpdateCycle> cycle;
  std::atomic<int> passes{0};
  THTTPParser parser(true, [&] {
    cycle->Run();
    ++passes;
  }, queue);
  std::vector<std::string> errors;
  parser.SetErrorSink([&](const std::string& e) { errors.push_back(e); });
  BindStartUpControls(bindings, parser.Controllers);
  cycle = std::make_unique<TUpdateCycle>(parser.Controllers, bindings, view, services);
  cycle->VJoy = &vjoy;
  cycle->VJoyLayout = ReadVJoyLayout(vjoy);
  cycle->Xbox = &xbox;
  cycle->DualShock = &ds4;

  TWiiUProController& pro = *parser.Controllers.ProControllers[0];
  bindings.SetAssignment(Control(pro, "A"), 0x1001);            // vJoy button 1
  bindings.SetAssignment(Control(pro, "B"), 0x2001);            // Xbox A
  bindings.SetAssignment(Control(pro, "X"), 0x4011);            // DS4 D-pad up
  bindings.SetAssignment(Control(pro, "Y"), 0x4013);            // DS4 D-pad left
  bindings.SetAssignment(Control(pro, "LStickRight"), 0x1801);  // Axis X+
  bindings.SetAssignment(Control(pro, "RStickUp"), 0x2027);     // Xbox R Stick Y+
  bindings.SetAssignment(Control(pro, "Up"), 0x1820);           // Hat 1 N
  bindings.SetAssignment(Control(pro, "Right"), 0x1821);        // Hat 1 E
  parser.Controllers.SetDeadZone(0.1f);
  parser.Start();

  // A=0x10, B=0x40, X=0x08, Y=0x20, Up=0x01, Right=0x8000.
  queue.Push(R"({"wiiUProControllers":[{"order":1,"hold":32889,"lStickX":1,"rStickY":0.5}]})");
  queue.Push(R"({"wiiUProControllers":[{"order":1,"hold":0}]})");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (passes < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(passes, 2);
  EXPECT_TRUE(errors.empty());

  // Lines of one pass: devices as they are driven, the joystick's at its end, the keyboard queue last.
  const std::vector<std::string> expected = {
      R"({"dev":"vjoy","op":"PlugIn"})",
      R"({"dev":"xbox","op":"PlugIn"})",
      R"({"dev":"ds4","op":"PlugIn"})",
      R"({"dev":"vjoy","op":"SetButton","pressed":true,"button":1})",
      R"({"dev":"xbox","op":"SendReport","buttons":["A"],"lt":0,"rt":0,"lx":0,"ly":0,"rx":0,"ry":16384})",
      R"({"dev":"ds4","op":"SendReport","lx":128,"ly":128,"rx":128,"ry":128,"dpad":"NW","buttons":[]})",
      R"({"dev":"vjoy","op":"SetAxis","usage":48,"value":32767})",
      R"({"dev":"vjoy","op":"SetContinuousHat","hat":1,"direction":"NE"})",
      R"({"dev":"vjoy","op":"SetContinuousHat","hat":2,"direction":"centred"})",
      R"({"dev":"vjoy","op":"SetContinuousHat","hat":3,"direction":"centred"})",
      R"({"dev":"vjoy","op":"SetContinuousHat","hat":4,"direction":"centred"})",
      R"({"dev":"input","op":"SendQueue","count":0})",
      R"({"dev":"vjoy","op":"SetButton","pressed":false,"button":1})",
      R"({"dev":"xbox","op":"SendReport","buttons":[],"lt":0,"rt":0,"lx":0,"ly":0,"rx":0,"ry":0})",
      R"({"dev":"ds4","op":"SendReport","lx":128,"ly":128,"rx":128,"ry":128,"dpad":"centred","buttons":[]})",
      R"({"dev":"vjoy","op":"SetAxis","usage":48,"value":16384})",
      R"({"dev":"vjoy","op":"SetContinuousHat","hat":1,"direction":"centred"})",
      R"({"dev":"vjoy","op":"SetContinuousHat","hat":2,"direction":"centred"})",
      R"({"dev":"vjoy","op":"SetContinuousHat","hat":3,"direction":"centred"})",
      R"({"dev":"vjoy","op":"SetContinuousHat","hat":4,"direction":"centred"})",
      R"({"dev":"input","op":"SendQueue","count":0})",
  };
  auto lines = Lines(log.Text());
  // The joystick's setting lines of a pass are written together when the pass ends, so compare
  // each pass as a set of lines per device, in order within a device.
  auto onlyDevice = [](const std::vector<std::string>& all, const std::string& dev) {
    std::vector<std::string> out;
    for (const auto& l : all)
      if (l.find("\"dev\":\"" + dev + "\"") != std::string::npos) out.push_back(l);
    return out;
  };
  for (const char* dev : {"vjoy", "xbox", "ds4", "input"}) {
    SCOPED_TRACE(dev);
    EXPECT_EQ(onlyDevice(lines, dev), onlyDevice(expected, dev));
  }
}

}  // namespace
}  // namespace kestrova
