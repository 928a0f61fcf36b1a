/*
 * Checks the table that ties a control's address to a base code, to optional codes for layers 1 to
 * 4 and to turbo rates. An accepted code is announced through OnCodeSet before it is stored; an
 * assignment to a bound control then runs the binding's OnChange and moves the revision. The view
 * gets captions made from the base code alone. Calls for null or unbound controls, or for layers
 * out of range, are refused without a notice.
 */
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
  // Code 0 still makes a binding: the caption is empty, yet the control counts in size().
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
  // Plays a control that is held down. Binding again starts afresh as released, whereas
  // SetAssignment below keeps the held state.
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

  // SetAssignment changes only what BindControl has made: for an unknown control it returns false,
  // adds no binding and sends no caption.
  EXPECT_FALSE(bindings.SetAssignment(&unbound, 0x1003));
  EXPECT_FALSE(bindings.IsBound(&unbound));
  EXPECT_EQ(view.Captions.count(&unbound), 0u);
}

TEST(ControlBindings, EveryCodeSetIsToldBeforeItIsInPlace) {
  TControlBindings bindings;
  TGameControlButton a, unbound;
  std::vector<std::pair<AssignmentCode, AssignmentCode>> told;  // the code, and the code in place then
  // Looks the binding up from inside the notice, so what it sees is the state before the change.
  // 0xFFFFFFFF stands for no binding yet.
  bindings.OnCodeSet = [&](AssignmentCode code) {
    const TControlBinding* binding = bindings.Find(&a);
    told.emplace_back(code, binding ? binding->Code : 0xFFFFFFFF);
  };
  bindings.BindControl(&a, 0x2001);
  bindings.SetAssignment(&a, 0x4003);
  bindings.SetAssignment(&unbound, 0x1001);
  bindings.BindControl(nullptr, 0x1002);
  // Four calls give two notices: the bind sees no binding, the reassignment still sees 0x2001, and
  // the unbound and null controls are not announced.
  const std::vector<std::pair<AssignmentCode, AssignmentCode>> expected = {{0x2001, 0xFFFFFFFF}, {0x4003, 0x2001}};
  EXPECT_EQ(told, expected);
}

TEST(ControlBindings, WalkOrderIsControlAddressOrder) {
  TControlBindings bindings;
  // Elements of an array have rising addresses, so binding them in the order 2, 0, 1 tells address
  // order apart from insertion order.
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

TEST(ControlBindings, LayerCodesFallThroughToTheBaseWhereTheLayerHasNone) {
  TCaptionView view;
  TControlBindings bindings(&view);
  TGameControlButton a;
  bindings.BindControl(&a, 0x001E0000);
  int changes = 0;
  // Both callbacks are attached after BindControl, so they count the layer changes alone.
  bindings.Find(&a)->OnChange = [&] { ++changes; };
  std::vector<AssignmentCode> told;
  bindings.OnCodeSet = [&](AssignmentCode code) { told.push_back(code); };
  EXPECT_TRUE(bindings.SetLayerCode(&a, 2, 0x2001));
  // None stored in a layer differs from no code stored: layer 4 answers None, while layers 1 and 3
  // answer with the base code.
  EXPECT_TRUE(bindings.SetLayerCode(&a, 4, codes::None));  // silenced in layer 4
  // Layer 0 is the base and is not set this way, and 5 is past the last layer. Both refusals leave
  // the notices and the change count at two.
  EXPECT_FALSE(bindings.SetLayerCode(&a, 0, 5));
  EXPECT_FALSE(bindings.SetLayerCode(&a, 5, 5));
  const TControlBinding& binding = *bindings.Find(&a);
  const AssignmentCode expected[] = {0x001E0000, 0x001E0000, 0x2001, 0x001E0000, codes::None};
  for (int layer = 0; layer <= 4; ++layer) EXPECT_EQ(binding.CodeIn(layer), expected[layer]) << layer;
  EXPECT_EQ(view.Captions[&a], "A") << "the caption keeps the base code";
  EXPECT_EQ(told, (std::vector<AssignmentCode>{0x2001, codes::None}));
  EXPECT_EQ(changes, 2);
  std::vector<AssignmentCode> all;
  // Visits the base code first and then the layers that have their own, in rising order; the
  // fall-through layers 1 and 3 are skipped.
  binding.ForEachCode([&](AssignmentCode code) { all.push_back(code); });
  EXPECT_EQ(all, (std::vector<AssignmentCode>{0x001E0000, 0x2001, codes::None}));

  EXPECT_TRUE(bindings.ClearLayerCode(&a, 2));
  EXPECT_EQ(bindings.Find(&a)->CodeIn(2), 0x001E0000u);
  EXPECT_EQ(bindings.Find(&a)->CodeIn(4), codes::None);
  bindings.BindControl(&a, 0x00300000);
  EXPECT_EQ(bindings.Find(&a)->LayerMask, 0) << "a new binding has no layer codes";
}

TEST(ControlBindings, TurboIsKeptOnlyWhereTheCodeCanRepeat) {
  TControlBindings bindings;
  TGameControlButton a;
  bindings.BindControl(&a, 0x001E0000);
  bindings.SetLayerCode(&a, 1, 0x2001);
  bindings.SetLayerCode(&a, 2, codes::MouseXPlus);
  struct TCase {
    int Layer;
    uint8_t Rate;
    bool Taken;
  };
  // The rows run in order on one binding, so a refused row must leave what the rows before it set:
  // after 30 is taken, 31 is refused and the base stays at 30. Rates go up to 30, and 0 turns
  // turbo off.
  const TCase cases[] = {
      {0, 10, true},  {0, 1, true},   {0, 30, true},  {0, 31, false}, {0, 0, true},
      {1, 15, true},  {2, 10, false},  // mouse motion does not repeat
      {3, 10, false},                  // layer 3 has no code of its own
      {5, 10, false}, {-1, 10, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "layer " << c.Layer << " rate " << int(c.Rate));
    // For a layer out of range the base is read instead, so TurboIn is not asked about a layer
    // that does not exist; the value is then not compared.
    const uint8_t before = bindings.Find(&a)->TurboIn(c.Layer < 0 || c.Layer > 4 ? 0 : c.Layer);
    EXPECT_EQ(bindings.SetTurbo(&a, c.Layer, c.Rate), c.Taken);
    if (c.Taken) {
      EXPECT_EQ(bindings.Find(&a)->TurboIn(c.Layer), c.Rate);
    } else if (c.Layer >= 0 && c.Layer <= 4) {
      EXPECT_EQ(bindings.Find(&a)->TurboIn(c.Layer), before);
    }
  }
  bindings.SetTurbo(&a, 0, 20);
  EXPECT_EQ(bindings.Find(&a)->TurboIn(3), 20) << "a layer that falls through repeats as the base";
  bindings.SetAssignment(&a, 0x00300000);
  EXPECT_EQ(bindings.Find(&a)->Turbo, 20) << "another key keeps the rate";
  bindings.SetAssignment(&a, codes::WheelUp);
  EXPECT_EQ(bindings.Find(&a)->Turbo, 0) << "the wheel does not repeat: the rate goes";
  // Layer 1 still had the rate 15 from the table. Changing its code to mouse motion must drop that
  // rate.
  bindings.SetLayerCode(&a, 1, codes::MouseYPlus);
  EXPECT_EQ(bindings.Find(&a)->TurboIn(1), 0);

  // The wheel and mouse motion codes above cost both rates, so repeatable codes go in before the
  // rates are set again.
  bindings.SetAssignment(&a, 0x001E0000);
  bindings.SetLayerCode(&a, 1, 0x2001);
  bindings.SetTurbo(&a, 0, 5);
  bindings.SetTurbo(&a, 1, 5);
  EXPECT_TRUE(bindings.ClearLayersAndTurbo(&a));
  const TControlBinding& binding = *bindings.Find(&a);
  EXPECT_EQ(binding.Turbo, 0);
  EXPECT_EQ(binding.LayerMask, 0);
  // With its own code gone, layer 1 falls back to the base code, which the clearing leaves in
  // place.
  EXPECT_EQ(binding.CodeIn(1), 0x001E0000u);
  EXPECT_EQ(binding.Code, 0x001E0000u);
}

TEST(ControlBindings, EveryChangeMovesTheRevision) {
  TControlBindings bindings;
  TGameControlButton a, b;
  uint64_t last = bindings.Revision();
  // Compares with the revision at the previous call and then remembers the new one, so a check
  // covers only the steps since the last check.
  auto moved = [&] {
    const bool grew = bindings.Revision() > last;
    last = bindings.Revision();
    return grew;
  };
  bindings.BindControl(&a, 1);
  EXPECT_TRUE(moved());
  bindings.SetAssignment(&a, 2);
  EXPECT_TRUE(moved());
  bindings.SetLayerCode(&a, 1, 3);
  EXPECT_TRUE(moved());
  // The layer needs a repeatable code before the rate, as SetTurbo refuses a layer without one.
  bindings.SetLayerCode(&a, 2, 0x001E0000);
  bindings.SetTurbo(&a, 2, 10);
  EXPECT_TRUE(moved());
  bindings.ClearLayerCode(&a, 1);
  EXPECT_TRUE(moved());
  bindings.ClearLayersAndTurbo(&a);
  EXPECT_TRUE(moved());
  bindings.SetAssignment(&b, 5);  // not bound: nothing changes
  EXPECT_FALSE(moved());
  bindings.UnbindControl(&a);
  EXPECT_TRUE(moved());
  bindings.BindControl(&b, 1);
  // The result is dropped on purpose: the call takes in the bind above, so that the next check
  // sees Clear alone.
  moved();
  bindings.Clear();
  EXPECT_TRUE(moved());
}

}  // namespace
}  // namespace kestrova
