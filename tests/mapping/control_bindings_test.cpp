#include "mapping/control_bindings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "caption_view.h"
#include "mapping/update_view.h"

namespace kestrova {
namespace {

TEST(ControlBindings, BindCreatesAReleasedBindingWithItsCaption) {
  TCaptionView view;
  TControlBindings bindings(&view);
  TGameControlButton a, b;
  bindings.BindControl(&a, 0x001E0000);
  bindings.BindControl(&b, 0);
  ASSERT_NE(bindings.Find(&a), nullptr);
  EXPECT_EQ(bindings.Find(&a)->Code, 0x001E0000u);
  EXPECT_TRUE(bindings.Find(&a)->Released);
  EXPECT_EQ(bindings.Find(&a)->Control, &a);
  EXPECT_EQ(view.Captions[&a], "A");
  EXPECT_EQ(view.Captions[&b], "");
  EXPECT_EQ(bindings.size(), 2u);
  bindings.BindControl(nullptr, 5);
  EXPECT_EQ(bindings.size(), 2u);
}

TEST(ControlBindings, RebindingOverwritesAndResetsReleased) {
  TControlBindings bindings;
  TGameControlButton a;
  bindings.BindControl(&a, 1);
  bindings.Find(&a)->Released = false;
  bindings.BindControl(&a, 2);
  EXPECT_EQ(bindings.Find(&a)->Code, 2u);
  EXPECT_TRUE(bindings.Find(&a)->Released);
  EXPECT_EQ(bindings.size(), 1u);
}

TEST(ControlBindings, SetAssignmentChangesCodeCallsOnChangeAndRecaptions) {
  TCaptionView view;
  TControlBindings bindings(&view);
  TGameControlButton a, unbound;
  bindings.BindControl(&a, 0);
  bindings.Find(&a)->Released = false;
  int changes = 0;
  bindings.Find(&a)->OnChange = [&] { ++changes; };
  EXPECT_TRUE(bindings.SetAssignment(&a, 0x1003));
  EXPECT_EQ(bindings.Find(&a)->Code, 0x1003u);
  EXPECT_FALSE(bindings.Find(&a)->Released);  // a held control stays held across a change
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(view.Captions[&a], "Button 3");

  EXPECT_FALSE(bindings.SetAssignment(&unbound, 0x1003));
  EXPECT_FALSE(bindings.IsBound(&unbound));
  EXPECT_EQ(view.Captions.count(&unbound), 0u);
}

TEST(ControlBindings, EveryCodeSetIsToldBeforeItIsInPlace) {
  TControlBindings bindings;
  TGameControlButton a, unbound;
  std::vector<std::pair<AssignmentCode, AssignmentCode>> told;  // the code, and the code in place then
  bindings.OnCodeSet = [&](AssignmentCode code) {
    const TControlBinding* binding = bindings.Find(&a);
    told.emplace_back(code, binding ? binding->Code : 0xFFFFFFFF);
  };
  bindings.BindControl(&a, 0x2001);
  bindings.SetAssignment(&a, 0x4003);
  bindings.SetAssignment(&unbound, 0x1001);
  bindings.BindControl(nullptr, 0x1002);
  const std::vector<std::pair<AssignmentCode, AssignmentCode>> expected = {{0x2001, 0xFFFFFFFF}, {0x4003, 0x2001}};
  EXPECT_EQ(told, expected);
}

TEST(ControlBindings, WalkOrderIsControlAddressOrder) {
  TControlBindings bindings;
  TGameControlButton controls[3];
  bindings.BindControl(&controls[2], 3);
  bindings.BindControl(&controls[0], 1);
  bindings.BindControl(&controls[1], 2);
  AssignmentCode expected = 1;
  for (const auto& [control, binding] : bindings) EXPECT_EQ(binding.Code, expected++);
  bindings.UnbindControl(&controls[1]);
  EXPECT_FALSE(bindings.IsBound(&controls[1]));
  EXPECT_EQ(bindings.size(), 2u);
}

}  // namespace
}  // namespace kestrova
