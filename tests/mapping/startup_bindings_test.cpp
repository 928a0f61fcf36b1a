/*
 * Checks which controls get a binding at start and which code each one begins with. MappedControls
 * lists the controls of a whole controller set, and BindStartUpControls fills the bindings from
 * such a set; the tests compare the two by count and then look up single controls by name.
 */
#include "mapping/startup_bindings.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrova {
namespace {

// Returns the first control of that name, or null if there is none. The controller keeps
// ownership, so the pointer is good only as long as the set lives.
TGameControl* Named(const TController& controller, const std::string& name) {
  for (const auto& c : controller.Controls)
    if (c->Name == name) return c.get();
  return nullptr;
}

TEST(StartUpBindings, EveryControlButSyncIsMapped) {
  TControllerSet set;
  auto mapped = MappedControls(set);
  // GamePad 26 + 4 x (11 + 6 + 23) + 4 x 20 + 4 x 25
  EXPECT_EQ(mapped.size(), 26u + 4 * 40 + 80 + 100);
  TControlBindings bindings;
  BindStartUpControls(bindings, set);
  EXPECT_EQ(bindings.size(), mapped.size());
  EXPECT_FALSE(bindings.IsBound(Named(*set.GamePad, "SYNC")));
  // Controls start as released, so a first pass with nothing held has nothing to let go of.
  for (const auto& [control, binding] : bindings) EXPECT_TRUE(binding.Released);
}

TEST(StartUpBindings, CodesOfTheFirstControllers) {
  TControllerSet set;
  TControlBindings bindings;
  BindStartUpControls(bindings, set);
  // The name must exist in the given controller. ASSERT_NE would need a function returning void,
  // so a wrong name is reported with EXPECT_NE.
  auto code = [&](const TController& c, const char* name) {
    TGameControl* control = Named(c, name);
    EXPECT_NE(control, nullptr) << name;
    return bindings.Find(control)->Code;
  };
  const TWiiRemote& r1 = *set.Remotes[0];
  // A code of 0 still means a bound control: it has an entry, but nothing assigned. Codes may
  // repeat, as the GamePad and the first Remote share those for HOME, A and Up, while A on the
  // second Remote has 0.
  const struct {
    const TController* Controller;
    const char* Name;
    AssignmentCode Code;
  } cases[] = {
      {set.GamePad.get(), "HOME", 0x00230000},     {set.GamePad.get(), "Minus", 0x004A0000},
      {set.GamePad.get(), "Plus", 0x004E0000},     {set.GamePad.get(), "R", 0x00130000},
      {set.GamePad.get(), "L", 0x00260000},        {set.GamePad.get(), "ZR", 0x00310000},
      {set.GamePad.get(), "ZL", 0x00320000},       {set.GamePad.get(), "Y", 0x00150000},
      {set.GamePad.get(), "X", 0x002D0000},        {set.GamePad.get(), "B", 0x00300000},
      {set.GamePad.get(), "A", 0x001E0000},        {set.GamePad.get(), "TV", 0x00140000},
      {set.GamePad.get(), "RStickClick", 0x02020000}, {set.GamePad.get(), "LStickClick", 0x02010000},
      {set.GamePad.get(), "Down", 0x01500000},     {set.GamePad.get(), "Up", 0x01480000},
      {set.GamePad.get(), "Right", 0x014D0000},    {set.GamePad.get(), "Left", 0x014B0000},
      {set.GamePad.get(), "RStickDown", 0x01500000}, {set.GamePad.get(), "RStickLeft", 0x014B0000},
      {set.GamePad.get(), "LStickDown", 3},        {set.GamePad.get(), "LStickUp", 4},
      {set.GamePad.get(), "LStickRight", 1},       {set.GamePad.get(), "LStickLeft", 2},
      {&r1, "HOME", 0x00230000},                   {&r1, "A", 0x001E0000},
      {&r1, "Up", 0x01480000},                     {&r1, "1", 0},
      {&r1, "2", 0},                               {r1.Nunchuk.get(), "StickUp", 4},
      {r1.Nunchuk.get(), "StickRight", 1},         {r1.Nunchuk.get(), "Z", 0},
      {r1.Classic.get(), "Left", 0x014B0000},      {r1.Classic.get(), "RStickUp", 0x01480000},
      {r1.Classic.get(), "LStickDown", 3},         {r1.Classic.get(), "A", 0},
      {r1.Classic.get(), "HOME", 0},               {set.Remotes[1].get(), "A", 0},
      {set.Remotes[1]->Nunchuk.get(), "StickUp", 0}, {set.GameCubes[0].get(), "A", 0},
      {set.ProControllers[0].get(), "Up", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(code(*c.Controller, c.Name), c.Code) << c.Name;
}

}  // namespace
}  // namespace kestrova
