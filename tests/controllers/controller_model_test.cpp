/*
 * Checks that each controller class exposes the expected controls in the expected order, that a
 * button word presses and releases them by mask, and that generated names and added or removed
 * controls come out right. Cases() pairs a factory with the expected rows of one controller, and
 * the table test walks those rows by index, so their order is checked too. The naming test reads
 * the process-wide counters first and compares relative to them, because objects created earlier
 * in the process may have moved them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/gamecube_controller.h"
#include "controllers/virtual_controller.h"
#include "controllers/wii_remote.h"
#include "controllers/wiiu_gamepad.h"
#include "controllers/wiiu_pro_controller.h"

namespace kestrova {
namespace {

// One expected control; its position in the row list is the index handed to GetControl.
struct ControlRow {
  std::string Name;
  // The bit of the SetButtons word that presses the control. It differs per controller: A is
  // 0x8000 on the GamePad but 0x100 on the GameCube controller.
  uint32_t Mask;
  // True for a stick direction, which must also be reachable through AsAxisButton; for a plain
  // button that call must give nullptr.
  bool Stick;
};

struct ControllerCase {
  const char* Label;
  // A factory rather than an instance: a unique_ptr member would make the struct uncopyable, and
  // the braced list in Cases() copies its elements into the vector. It also gives each run a
  // controller with no state left from before.
  std::function<std::unique_ptr<TController>()> Make;
  std::vector<ControlRow> Rows;
};

// Inserting or swapping a row shifts the index of the rows after it, so a table must follow the
// controller's own order. Masks may have gaps (Classic goes from 0x80 to 0x200), and the empty
// ClassicPro table expects a controller with no controls at all.
std::vector<ControllerCase> Cases() {
  return {
      {"GamePad", [] { return std::make_unique<TWiiUGamePad>(); },
       {{"SYNC", 0x1, false},          {"HOME", 0x2, false},          {"Minus", 0x4, false},
        {"Plus", 0x8, false},          {"R", 0x10, false},            {"L", 0x20, false},
        {"ZR", 0x40, false},           {"ZL", 0x80, false},           {"Down", 0x100, false},
        {"Up", 0x200, false},          {"Right", 0x400, false},       {"Left", 0x800, false},
        {"Y", 0x1000, false},          {"X", 0x2000, false},          {"B", 0x4000, false},
        {"A", 0x8000, false},          {"TV", 0x10000, false},        {"RStickClick", 0x20000, false},
        {"LStickClick", 0x40000, false}, {"RStickDown", 0x800000, true}, {"RStickUp", 0x1000000, true},
        {"RStickRight", 0x2000000, true}, {"RStickLeft", 0x4000000, true}, {"LStickDown", 0x8000000, true},
        {"LStickUp", 0x10000000, true}, {"LStickRight", 0x20000000, true}, {"LStickLeft", 0x40000000, true}}},
      {"WiiRemote", [] { return std::make_unique<TWiiRemote>(); },
       {{"Left", 0x1, false}, {"Right", 0x2, false}, {"Down", 0x4, false}, {"Up", 0x8, false},
        {"Plus", 0x10, false}, {"2", 0x100, false}, {"1", 0x200, false}, {"B", 0x400, false},
        {"A", 0x800, false}, {"Minus", 0x1000, false}, {"HOME", 0x8000, false}}},
      {"Nunchuk", [] { return std::make_unique<TNunchuk>(); },
       {{"StickLeft", 0x1, true}, {"StickRight", 0x2, true}, {"StickDown", 0x4, true},
        {"StickUp", 0x8, true}, {"Z", 0x2000, false}, {"C", 0x4000, false}}},
      {"Classic", [] { return std::make_unique<TClassicController>(); },
       {{"Up", 0x1, false},          {"Left", 0x2, false},          {"ZR", 0x4, false},
        {"X", 0x8, false},           {"A", 0x10, false},            {"Y", 0x20, false},
        {"B", 0x40, false},          {"ZL", 0x80, false},           {"R", 0x200, false},
        {"Plus", 0x400, false},      {"HOME", 0x800, false},        {"Minus", 0x1000, false},
        {"L", 0x2000, false},        {"Down", 0x4000, false},       {"Right", 0x8000, false},
        {"LStickLeft", 0x10000, true}, {"LStickRight", 0x20000, true}, {"LStickDown", 0x40000, true},
        {"LStickUp", 0x80000, true},  {"RStickLeft", 0x100000, true}, {"RStickRight", 0x200000, true},
        {"RStickDown", 0x400000, true}, {"RStickUp", 0x800000, true}}},
      {"ClassicPro", [] { return std::make_unique<TClassicControllerPro>(); }, {}},
      {"GameCube", [] { return std::make_unique<TGameCubeController>(); },
       {{"Left", 0x1, false},           {"Right", 0x2, false},           {"Down", 0x4, false},
        {"Up", 0x8, false},             {"Z", 0x10, false},              {"R", 0x20, false},
        {"L", 0x40, false},             {"A", 0x100, false},             {"B", 0x200, false},
        {"X", 0x400, false},            {"Y", 0x800, false},             {"Start", 0x1000, false},
        {"CtrlStickLeft", 0x100000, true}, {"CtrlStickRight", 0x200000, true}, {"CtrlStickDown", 0x400000, true},
        {"CtrlStickUp", 0x800000, true},   {"CStickLeft", 0x10000, true},      {"CStickRight", 0x20000, true},
        {"CStickDown", 0x40000, true},     {"CStickUp", 0x80000, true}}},
      {"Pro", [] { return std::make_unique<TWiiUProController>(); },
       {{"Up", 0x1, false},            {"Left", 0x2, false},            {"ZR", 0x4, false},
        {"X", 0x8, false},             {"A", 0x10, false},              {"Y", 0x20, false},
        {"B", 0x40, false},            {"ZL", 0x80, false},             {"R", 0x200, false},
        {"Plus", 0x400, false},        {"HOME", 0x800, false},          {"Minus", 0x1000, false},
        {"L", 0x2000, false},          {"Down", 0x4000, false},         {"Right", 0x8000, false},
        {"RStickClick", 0x10000, false}, {"LStickClick", 0x20000, false}, {"LStickLeft", 0x40000, true},
        {"LStickRight", 0x80000, true},  {"LStickDown", 0x100000, true},  {"LStickUp", 0x200000, true},
        {"RStickLeft", 0x400000, true},  {"RStickRight", 0x800000, true}, {"RStickDown", 0x1000000, true},
        {"RStickUp", 0x2000000, true}}},
  };
}

TEST(ControllerModel, ControlTablesMatchEveryControllerType) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.Label);
    auto controller = c.Make();
    // Both counts are asserted before the loop because GetControl is then indexed by row. A failed
    // ASSERT leaves the whole test, so the controller types after this one go unchecked in that
    // run.
    ASSERT_EQ(controller->ControlCount, static_cast<int32_t>(c.Rows.size()));
    ASSERT_EQ(controller->Controls.size(), c.Rows.size());
    for (size_t i = 0; i < c.Rows.size(); ++i) {
      TGameControl* control = controller->GetControl(static_cast<int>(i));
      EXPECT_EQ(control->Name, c.Rows[i].Name) << i;
      EXPECT_EQ(control->Kind, 0);
      // Has to stop on nullptr, since the mask check dereferences the result.
      ASSERT_NE(control->AsButton(), nullptr);
      EXPECT_EQ(control->AsButton()->Mask, c.Rows[i].Mask) << c.Rows[i].Name;
      EXPECT_EQ(control->AsAxisButton() != nullptr, c.Rows[i].Stick) << c.Rows[i].Name;
    }
    // All bits press every control, including the stick directions; zero releases all.
    controller->SetButtons(0xFFFFFFFF);
    for (auto& control : controller->Controls) EXPECT_TRUE(control->AsButton()->Pressed) << control->Name;
    controller->SetButtons(0);
    for (auto& control : controller->Controls) EXPECT_FALSE(control->AsButton()->Pressed) << control->Name;
    // Asked of the types without sticks as well, such as WiiRemote: the starting dead zone does
    // not depend on the controls.
    EXPECT_FLOAT_EQ(controller->DeadZone(), 0.001f);
  }
}

// The five bits are the gaps in the GamePad table: bits 19 to 22 lie between LStickClick (0x40000)
// and RStickDown (0x800000), and bit 31 lies above LStickLeft (0x40000000). Each is sent alone, so
// a failure names the bit that pressed something.
TEST(ControllerModel, GamePadBitsWithoutControlPressNothing) {
  TWiiUGamePad pad;
  for (uint32_t bit : {0x00080000u, 0x00100000u, 0x00200000u, 0x00400000u, 0x80000000u}) {
    pad.SetButtons(bit);
    for (auto& control : pad.Controls) EXPECT_FALSE(control->AsButton()->Pressed) << std::hex << bit;
  }
}

TEST(ControllerModel, GeneratedNamesCountAcrossTheProcess) {
  // Peeking does not use the number up: the first control created afterwards gets it. The three
  // classes share one count, so declaration order matters; with next at 40 the names end in 40, 41
  // and 42.
  const uint64_t next = PeekNextControlNumber();
  TGameControlButton first;
  TGameControlAxisEmulatedButton second;
  TGameControl third;
  EXPECT_EQ(first.Name, "GameControlButton" + std::to_string(next));
  EXPECT_EQ(second.Name, "GameControlAxisEmulatedButton" + std::to_string(next + 1));
  EXPECT_EQ(third.Name, "GameControl" + std::to_string(next + 2));

  // One remote takes four controller numbers in a row. Creating another controller between this
  // call and the remote would shift all four expected names.
  const uint64_t nextController = PeekNextControllerNumber();
  TWiiRemote remote;  // the remote is named first, then its three extensions
  EXPECT_EQ(remote.Name, "WiiRemote" + std::to_string(nextController));
  EXPECT_EQ(remote.Nunchuk->Name, "Nunchuk" + std::to_string(nextController + 1));
  EXPECT_EQ(remote.Classic->Name, "ClassicController" + std::to_string(nextController + 2));
  EXPECT_EQ(remote.ClassicPro->Name, "ClassicControllerPro" + std::to_string(nextController + 3));
}

TEST(ControllerModel, VirtualControllerAddsAndRemovesByIdentity) {
  TVirtualController regions;
  EXPECT_EQ(regions.ControlCount, 0);
  // The controller takes over the object, and the returned pointer is what identifies the control
  // to RemoveControl later.
  TGameControl* a = regions.AddControl(std::make_unique<TGameControlAxisEmulatedButton>());
  TGameControl* b = regions.AddControl(std::make_unique<TGameControlAxisEmulatedButton>());
  TGameControl* c = regions.AddControl(std::make_unique<TGameControlAxisEmulatedButton>());
  EXPECT_EQ(regions.ControlCount, 3);
  regions.RemoveControl(b);
  // Removal closes the gap: c moves from index 2 to 1, while a keeps index 0. Asserted, because
  // index 1 is read next.
  ASSERT_EQ(regions.ControlCount, 2);
  EXPECT_EQ(regions.GetControl(0), a);
  EXPECT_EQ(regions.GetControl(1), c);
  TGameControlButton stranger;
  // A control that was never added is ignored. It lives on the stack, so RemoveControl must not
  // try to delete it either.
  regions.RemoveControl(&stranger);
  EXPECT_EQ(regions.ControlCount, 2);
}

TEST(ControllerModel, ClassicControllerProIgnoresButtons) {
  TClassicControllerPro pro;
  pro.SetButtons(0xFFFFFFFF);
  EXPECT_EQ(pro.ControlCount, 0);
}

}  // namespace
}  // namespace kestrova
