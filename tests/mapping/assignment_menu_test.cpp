/*
 * Checks the menu tree and joystick layout that BuildAssignmentMenu makes when its three output
 * devices are null, without a driver, or ready. vJoy is played by an IVJoyApi whose answers come
 * from one script struct, and the pads run on an API that writes to a captured log. Texts and
 * Codes flatten one level of the tree into a list that is compared whole, so order and visibility
 * count as much as content. The last tests work on a finished menu, where ShowFor fits it to a
 * control, its binding and a layer, and SetProfiles fits it to the profile names.
 */
#include "mapping/assignment_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../output/captured_log.h"
#include "controllers/game_control.h"
#include "controllers/wiiu_gamepad.h"
#include "mapping/control_bindings.h"
#include "output/log_vigem_api.h"

namespace kestrova {
namespace {

// A vJoy device described by the test.
class TScriptedVJoyApi : public IVJoyApi {
 public:
  // The tests fill this by position, so the order of the fields matters. {true, {0x30, 0x32,
  // 0x37}, 3, 0, 2, true} reads as enabled, three axes, three buttons, no discrete hats, two
  // continuous hats, ranges readable.
  struct TScript {
    bool Enabled = true;
    // Holds axis usages, not indexes: usage 0x30 + i belongs to AxisRanges[i] in the layout.
    std::set<uint32_t> Axes;
    int Buttons = 0, Discrete = 0, Continuous = 0;
    bool RangeOk = true;
  };
  explicit TScriptedVJoyApi(TScript script) : Script(std::move(script)) {}
  bool vJoyEnabled() override { return Script.Enabled; }
  // Virtual in the interface and overridden again by TTakenVJoyApi below, which changes this one
  // answer to play a busy device.
  int GetVJDStatus(uint32_t) override { return 1; }
  bool AcquireVJD(uint32_t) override { return true; }
  void RelinquishVJD(uint32_t) override {}
  bool ResetAll() override { return true; }
  int GetVJDButtonNumber(uint32_t) override { return Script.Buttons; }
  int GetVJDDiscPovNumber(uint32_t) override { return Script.Discrete; }
  int GetVJDContPovNumber(uint32_t) override { return Script.Continuous; }
  bool GetVJDAxisExist(uint32_t, uint32_t usage) override { return Script.Axes.count(usage) > 0; }
  // The limits are derived from the usage, so a range stored under the wrong axis shows up: usage
  // 0x32 (50) gives -50 to 5000. The value is written even when the call reports failure, which
  // lets a test prove that the result is checked before the value is used.
  bool GetVJDAxisMin(uint32_t, uint32_t usage, int32_t* value) override {
    *value = -int32_t(usage);
    return Script.RangeOk;
  }
  bool GetVJDAxisMax(uint32_t, uint32_t usage, int32_t* value) override {
    *value = int32_t(usage) * 100;
    return Script.RangeOk;
  }
  void Update(uint32_t, const TJoystickFrame&) override {}

 private:
  TScript Script;
};

std::unique_ptr<TVJoy> MakeVJoy(TScriptedVJoyApi::TScript script) {
  return std::make_unique<TVJoy>(std::make_unique<TScriptedVJoyApi>(std::move(script)));
}

// Puts hidden items in parentheses, so one list comparison checks text, order and visibility
// together.
std::vector<std::string> Texts(const std::vector<TMenuItem>& items) {
  std::vector<std::string> texts;
  for (const TMenuItem& item : items) texts.push_back(item.Hidden ? "(" + item.Text + ")" : item.Text);
  return texts;
}

// Lists the codes of the direct children and, on the way, expects them to be Assign items named by
// AssignmentName. It does not descend, so the vJoy menu is checked one submenu at a time, and a
// menu with a separator, such as Profiles, cannot go through here.
std::vector<AssignmentCode> Codes(const TMenuItem& menu) {
  std::vector<AssignmentCode> result;
  for (const TMenuItem& item : menu.Children) {
    EXPECT_EQ(item.Role, TMenuRole::Assign);
    EXPECT_EQ(item.Text, AssignmentName(item.Code));
    result.push_back(item.Code);
  }
  return result;
}

// Both ends are included: Range(0x2011, 0x2014) gives four codes.
std::vector<AssignmentCode> Range(AssignmentCode first, AssignmentCode last) {
  std::vector<AssignmentCode> result;
  for (AssignmentCode code = first; code <= last; ++code) result.push_back(code);
  return result;
}

std::vector<AssignmentCode> Join(std::initializer_list<std::vector<AssignmentCode>> parts) {
  std::vector<AssignmentCode> result;
  for (const auto& part : parts) result.insert(result.end(), part.begin(), part.end());
  return result;
}

// The loop covers two ways of having no device, objects built on a null API and null pointers, and
// both must give the same menu.
TEST(AssignmentMenuTest, NothingAvailableLeavesMouseDetectLayersProfilesSeparatorAndClear) {
  TVJoy vjoy(nullptr);
  TXboxController xbox(nullptr);
  TDualShockController ds4(nullptr);
  for (TAssignmentMenu menu : {BuildAssignmentMenu(&vjoy, &xbox, &ds4), BuildAssignmentMenu(nullptr, nullptr, nullptr)}) {
    EXPECT_EQ(Texts(menu.Items), (std::vector<std::string>{"Mouse", "Detect", "Layers", "Profiles", "-", "Clear"}));
    EXPECT_EQ(menu.Items[1].Role, TMenuRole::Detect);
    EXPECT_EQ(menu.Items[4].Role, TMenuRole::Separator);
    EXPECT_EQ(menu.Items[5].Role, TMenuRole::Clear);
    // Top-level entries carry code 0; the codes to bind sit in their children.
    for (const TMenuItem& item : menu.Items) EXPECT_EQ(item.Code, 0u);
    // The order is the menu's own, not numeric: code 2, Mouse X-, comes first.
    EXPECT_EQ(Codes(menu.MouseItem()), (std::vector<AssignmentCode>{2, 1, 4, 3}));
    EXPECT_EQ(menu.MouseItem().Children[0].Text, "Mouse X-");
    EXPECT_EQ(menu.Layout.DiscreteHatCount, 0);
    EXPECT_EQ(menu.Layout.ContinuousHatCount, 0);
  }
}

TEST(AssignmentMenuTest, EverythingAvailable) {
  TCapturedLog captured;
  auto pads = std::make_shared<TLogViGEmApi>(captured.Log);
  TXboxController xbox(pads);
  TDualShockController ds4(pads);
  // Axes 0x30, 0x32 and 0x37 leave gaps on purpose, so that an axis numbered by its place among
  // the existing ones would get the wrong codes and range below.
  auto vjoy = MakeVJoy({true, {0x30, 0x32, 0x37}, 3, 0, 2, true});
  TAssignmentMenu menu = BuildAssignmentMenu(vjoy.get(), &xbox, &ds4);
  EXPECT_EQ(Texts(menu.Items),
            (std::vector<std::string>{"Mouse", "Detect", "ViGEm Xbox", "ViGEm DS4", "vJoy", "Layers", "Profiles", "-",
                                      "Clear"}));
  // Not in numeric order either: 0x200D stands before 0x200B and 0x200C.
  EXPECT_EQ(Codes(menu.Items[2]), Join({Range(0x2011, 0x2014), Range(0x2001, 0x200A), {0x200D, 0x200B, 0x200C},
                                         Range(0x2021, 0x2028)}));
  EXPECT_EQ(Codes(menu.Items[3]), Join({Range(0x4001, 0x400E), Range(0x4011, 0x4014), Range(0x4021, 0x4028)}));

  const TMenuItem& vjoyMenu = menu.Items[4];
  // Axes and Hat come first, then one item per button, so three buttons make five children. It is
  // an ASSERT because the lines below index into the list.
  ASSERT_EQ(vjoyMenu.Children.size(), 5u);
  EXPECT_EQ(Texts(vjoyMenu.Children), (std::vector<std::string>{"Axes", "Hat", "Button 1", "Button 2", "Button 3"}));
  // An axis has two codes, 0x1801 + 2i and the one after it, where i is the usage minus 0x30.
  // Usage 0x37 has i = 7 and so gets 0x180F and 0x1810, although it is only the third axis
  // present.
  EXPECT_EQ(Codes(vjoyMenu.Children[0]), (std::vector<AssignmentCode>{0x1801, 0x1802, 0x1805, 0x1806, 0x180F, 0x1810}));
  EXPECT_EQ(Codes(vjoyMenu.Children[1]), Range(0x1820, 0x1827));
  // Hats take four items each, so index 5 is the second hat (5 / 4 = 1) and its second direction
  // (5 % 4 = 1).
  EXPECT_EQ(vjoyMenu.Children[1].Children[5].Text, "Hat 2 E");
  EXPECT_EQ(vjoyMenu.Children[2].Code, 0x1001u);

  // Ranges of the existing axes only; the others stay 0..0.
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // The indexes of the scripted usages 0x30, 0x32 and 0x37.
    const bool exists = i == 0 || i == 2 || i == 7;
    EXPECT_EQ(menu.Layout.AxisRanges[i].Minimum, exists ? -(0x30 + i) : 0);
    EXPECT_EQ(menu.Layout.AxisRanges[i].Maximum, exists ? (0x30 + i) * 100 : 0);
  }
  EXPECT_EQ(menu.Layout.ContinuousHatCount, 2);
  EXPECT_EQ(menu.Layout.DiscreteHatCount, 0);
}

TEST(AssignmentMenuTest, HatAndAxisCounts) {
  struct TCase {
    const char* Label;
    TScriptedVJoyApi::TScript Script;
    // Four per hat shown, with at most four hats: six hats of one kind give 16 items, not 24.
    size_t HatItems;
    bool AxesShown;
    int Discrete, Continuous;
  };
  // With one discrete and three continuous hats the menu has 12 items, which is the three
  // continuous hats and not the sum of both kinds, while the layout still keeps both counts.
  // Counts below zero are taken as zero.
  const TCase cases[] = {
      {"no axes, no hats", {true, {}, 0, 0, 0, true}, 0, false, 0, 0},
      {"2 discrete", {true, {0x31}, 0, 2, 0, true}, 8, true, 2, 0},
      {"6 continuous", {true, {}, 0, 0, 6, true}, 16, false, 0, 4},
      {"6 discrete", {true, {}, 0, 6, 0, true}, 16, false, 4, 0},
      {"1 discrete, 3 continuous", {true, {}, 0, 1, 3, true}, 12, false, 1, 3},
      {"negative answers", {true, {}, -1, -1, -1, true}, 0, false, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    auto vjoy = MakeVJoy(c.Script);
    TAssignmentMenu menu = BuildAssignmentMenu(vjoy.get(), nullptr, nullptr);
    // Without pads vJoy follows Mouse and Detect directly, at index 2. The check stops the test
    // before the references below are taken from some other entry.
    ASSERT_EQ(menu.Items[2].Text, "vJoy");
    const TMenuItem& axes = menu.Items[2].Children[0];
    const TMenuItem& hat = menu.Items[2].Children[1];
    // An empty Axes or Hat submenu is hidden rather than left out, so the two keep indexes 0 and 1
    // and buttons start at 2.
    EXPECT_EQ(axes.Hidden, !c.AxesShown);
    EXPECT_EQ(hat.Children.size(), c.HatItems);
    EXPECT_EQ(hat.Hidden, c.HatItems == 0);
    EXPECT_EQ(menu.Items[2].Children.size(), 2u);  // no buttons
    EXPECT_EQ(menu.Layout.DiscreteHatCount, c.Discrete);
    EXPECT_EQ(menu.Layout.ContinuousHatCount, c.Continuous);
  }
}

TEST(AssignmentMenuTest, ButtonsAreCappedAt128AndFailedRangesStayUnread) {
  // 200 buttons go over the limit, and the final false makes the range calls fail while axis 0x30
  // still exists.
  auto vjoy = MakeVJoy({true, {0x30}, 200, 0, 0, false});
  TAssignmentMenu menu = BuildAssignmentMenu(vjoy.get(), nullptr, nullptr);
  const TMenuItem& vjoyMenu = menu.Items[2];
  ASSERT_EQ(vjoyMenu.Children.size(), 2u + 128u);
  // A button's code is 0x1000 plus its number, so button 128 ends at 0x1080.
  EXPECT_EQ(vjoyMenu.Children.back().Code, 0x1080u);
  EXPECT_EQ(vjoyMenu.Children.back().Text, "Button 128");
  EXPECT_FALSE(vjoyMenu.Children[0].Hidden);  // the axis exists even if its range is unknown
  // The script did write -48 and 4800 before reporting failure; zeros here show that those values
  // were dropped.
  EXPECT_EQ(menu.Layout.AxisRanges[0].Minimum, 0);
  EXPECT_EQ(menu.Layout.AxisRanges[0].Maximum, 0);
  // With a 0..0 range a half deflection comes out as 0.
  EXPECT_EQ(ScaleAxis(0.5f, menu.Layout.AxisRanges[0]), 0);
}

TEST(AssignmentMenuTest, DisabledVJoyGivesNoEntry) {
  // The script still claims an axis, buttons and hats, so it is the disabled driver alone that
  // keeps them out of the menu and the layout.
  auto vjoy = MakeVJoy({false, {0x30}, 8, 1, 1, true});
  TAssignmentMenu menu = BuildAssignmentMenu(vjoy.get(), nullptr, nullptr);
  EXPECT_EQ(Texts(menu.Items), (std::vector<std::string>{"Mouse", "Detect", "Layers", "Profiles", "-", "Clear"}));
  EXPECT_EQ(menu.Layout.DiscreteHatCount, 0);
}

// A device that is not there keeps its place in the menu, greyed, saying why and what to do.
TEST(AssignmentMenuTest, MissingDevicesSayWhy) {
  TVJoy vjoy(nullptr);
  TXboxController xbox(nullptr);
  TDualShockController ds4(nullptr);
  // The reason ends up after the colon in the item's text and the last field in its Hint. The
  // single Pads row serves both the Xbox and the DS4 entry, and the KeyboardMouse row adds no
  // entry.
  const std::vector<TOutputStatus> outputs = {
      {TOutputKind::KeyboardMouse, "Keyboard and mouse", true, "ready", ""},
      {TOutputKind::Pads, "Virtual pads", false, "ViGEmBus driver not installed", "Install ViGEmBus"},
      {TOutputKind::Joystick, "Joystick (vJoy)", false, "not installed", "Install vJoy"},
  };
  TAssignmentMenu menu = BuildAssignmentMenu(&vjoy, &xbox, &ds4, outputs);
  EXPECT_EQ(Texts(menu.Items),
            (std::vector<std::string>{"Mouse", "Detect", "ViGEm Xbox: ViGEmBus driver not installed",
                                      "ViGEm DS4: ViGEmBus driver not installed", "vJoy: not installed", "Layers",
                                      "Profiles", "-", "Clear"}));
  // A greyed entry has neither a code nor children, so it holds nothing that could be bound.
  for (size_t i : {2u, 3u, 4u}) {
    EXPECT_EQ(menu.Items[i].Role, TMenuRole::Unavailable);
    EXPECT_EQ(menu.Items[i].Code, 0u);
    EXPECT_TRUE(menu.Items[i].Children.empty());
  }
  EXPECT_EQ(menu.Items[2].Hint, "Install ViGEmBus");
  EXPECT_EQ(menu.Items[4].Hint, "Install vJoy");

  // The devices that are there get their entries whatever the outputs say of the others.
  TCapturedLog captured;
  auto pads = std::make_shared<TLogViGEmApi>(captured.Log);
  TXboxController readyXbox(pads);
  TDualShockController readyDs4(pads);
  menu = BuildAssignmentMenu(&vjoy, &readyXbox, &readyDs4, outputs);
  EXPECT_EQ(Texts(menu.Items), (std::vector<std::string>{"Mouse", "Detect", "ViGEm Xbox", "ViGEm DS4",
                                                         "vJoy: not installed", "Layers", "Profiles", "-", "Clear"}));
}

// A driver that is enabled but gave the program no device offers nothing to bind.
TEST(AssignmentMenuTest, VJoyWithoutAFreeDeviceIsNotOffered) {
  // Only the status differs from a working device; the axis and the eight buttons are still
  // reported.
  class TTakenVJoyApi : public TScriptedVJoyApi {
   public:
    TTakenVJoyApi() : TScriptedVJoyApi({true, {0x30}, 8, 0, 0, true}) {}
    int GetVJDStatus(uint32_t) override { return VJoyBusy; }
  };
  TVJoy vjoy(std::make_unique<TTakenVJoyApi>());
  // Enabled and Ready part ways here, and the menu must go by Ready. No output statuses are passed
  // to the builder, so the entry is absent instead of greyed.
  EXPECT_TRUE(vjoy.Enabled());
  EXPECT_FALSE(vjoy.Ready());
  EXPECT_EQ(vjoy.FirstDeviceStatus(), VJoyBusy);
  TAssignmentMenu menu = BuildAssignmentMenu(&vjoy, nullptr, nullptr);
  EXPECT_EQ(Texts(menu.Items), (std::vector<std::string>{"Mouse", "Detect", "Layers", "Profiles", "-", "Clear"}));
  EXPECT_EQ(menu.Layout.DiscreteHatCount, 0);
}

TEST(AssignmentMenuTest, MouseOnlyForStickDirections) {
  TWiiUGamePad pad;
  TGameControl* stick = nullptr;
  TGameControl* button = nullptr;
  for (int i = 0; i < pad.ControlCount; ++i) {
    TGameControl* control = pad.GetControl(i);
    // AsAxisButton gives non-null for a stick direction. The first control of each kind is enough.
    if (control->AsAxisButton() && !stick) stick = control;
    if (!control->AsAxisButton() && !button) button = control;
  }
  ASSERT_TRUE(stick && button);
  TAssignmentMenu menu = BuildAssignmentMenu(nullptr, nullptr, nullptr);
  menu.ShowFor(stick);
  EXPECT_FALSE(menu.MouseItem().Hidden);
  menu.ShowFor(button);
  EXPECT_TRUE(menu.MouseItem().Hidden);
  // A second showing for the stick proves that hiding Mouse for a button is undone on the same
  // menu.
  menu.ShowFor(stick);
  EXPECT_FALSE(menu.MouseItem().Hidden);
}

TEST(AssignmentMenuTest, LayersAndProfilesAreCodeItems) {
  TAssignmentMenu menu = BuildAssignmentMenu(nullptr, nullptr, nullptr);
  // Layers come in pairs, 0x10010000 + n and then the toggle form 0x10020000 + n, for n from 1 to
  // 4.
  EXPECT_EQ(Codes(menu.LayersItem()), (std::vector<AssignmentCode>{0x10010001, 0x10020001, 0x10010002, 0x10020002,
                                                                  0x10010003, 0x10020003, 0x10010004, 0x10020004}));
  EXPECT_EQ(menu.LayersItem().Children[1].Text, "Layer 1 (toggle)");
  const std::vector<TMenuItem>& profiles = menu.ProfilesItem().Children;
  // Next, previous and a separator come before 16 profile slots, so profile n is at index n + 2.
  ASSERT_EQ(profiles.size(), 19u);
  EXPECT_EQ(profiles[0].Text, "Next profile");
  EXPECT_EQ(profiles[1].Text, "Previous profile");
  EXPECT_EQ(profiles[2].Role, TMenuRole::Separator);
  for (int n = 1; n <= 16; ++n) {
    const TMenuItem& item = profiles[static_cast<size_t>(n + 2)];
    EXPECT_EQ(item.Code, codes::Profile(n));
    EXPECT_EQ(item.Text, "Profile " + std::to_string(n));
    // Until SetProfiles is called all 16 slots are shown.
    EXPECT_FALSE(item.Hidden);
  }

  // Names go into Detail and leave Text alone; slots past the end of the list are hidden.
  menu.SetProfiles({"Default", "Kart", "Zelda"});
  std::vector<std::string> shown;
  for (const TMenuItem& item : menu.ProfilesItem().Children)
    if (!item.Hidden && item.Role == TMenuRole::Assign) shown.push_back(item.Text + (item.Detail.empty() ? "" : ": " + item.Detail));
  EXPECT_EQ(shown, (std::vector<std::string>{"Next profile", "Previous profile", "Profile 1: Default", "Profile 2: Kart",
                                             "Profile 3: Zelda"}));
  menu.SetProfiles({});
  for (size_t i = 3; i < 19; ++i) EXPECT_TRUE(menu.ProfilesItem().Children[i].Hidden);
}

TEST(AssignmentMenuTest, TurboIsOfferedForCodesThatRepeatWithTheirRateChecked) {
  TAssignmentMenu menu = BuildAssignmentMenu(nullptr, nullptr, nullptr);
  EXPECT_EQ(menu.TurboItem.Text, "Turbo");
  TControlBindings bindings;
  TGameControlButton a;
  bindings.BindControl(&a, 0x001E0000);
  bindings.SetLayerCode(&a, 1, codes::MouseXPlus);
  bindings.SetLayerCode(&a, 2, 0x2001);
  // A rate outside the fixed choices gets an item of its own, placed in order between 5 Hz and 10
  // Hz.
  bindings.SetTurbo(&a, 2, 7);  // from a file: no item has it
  bindings.SetTurbo(&a, 0, 10);
  struct TCase {
    int Layer;
    bool Shown;
    std::vector<std::string> Items;  // checked in brackets
  };
  // One menu is reused for all rows, so the order matters: layer 3 after layer 2 shows that the
  // extra 7 Hz item is removed again. Layer 3 shows Off and not the base's 10 Hz, because it has
  // no code of its own to set a rate on.
  const TCase cases[] = {
      {0, true, {"Off", "5 Hz", "[10 Hz]", "15 Hz", "20 Hz", "30 Hz"}},
      {1, false, {"[Off]", "5 Hz", "10 Hz", "15 Hz", "20 Hz", "30 Hz"}},  // mouse motion
      {2, true, {"Off", "5 Hz", "[7 Hz]", "10 Hz", "15 Hz", "20 Hz", "30 Hz"}},
      {3, false, {"[Off]", "5 Hz", "10 Hz", "15 Hz", "20 Hz", "30 Hz"}},  // falls through: no code of its own
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Layer);
    menu.ShowFor(&a, bindings.Find(&a), c.Layer);
    EXPECT_EQ(menu.TurboItem.Hidden, !c.Shown);
    std::vector<std::string> items;
    for (const TMenuItem& item : menu.TurboItem.Children) {
      EXPECT_EQ(item.Role, TMenuRole::Turbo);
      EXPECT_EQ(item.Code, 0u);
      items.push_back(item.Checked ? "[" + item.Text + "]" : item.Text);
    }
    EXPECT_EQ(items, c.Items);
  }
  // Index 2 is 10 Hz only because layer 3 was shown last; in layer 2's list it would be 7 Hz.
  EXPECT_EQ(menu.TurboItem.Children[2].TurboRate, 10);
  // Without a binding there is no code that could repeat, so Turbo is hidden even for the base
  // layer.
  menu.ShowFor(&a, nullptr, 0);
  EXPECT_TRUE(menu.TurboItem.Hidden);
  EXPECT_TRUE(menu.MouseItem().Hidden) << "and Mouse as for any button";
}

}  // namespace
}  // namespace kestrova
