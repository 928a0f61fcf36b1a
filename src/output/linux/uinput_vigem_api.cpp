#include "output/linux/uinput_vigem_api.h"

#include <linux/input.h>

#include <algorithm>
#include <stdexcept>

namespace kestrova {

namespace {

// The real pads' USB identities, so that games and SDL pick their usual mapping.
constexpr uint16_t kXboxVendor = 0x045e, kXboxProduct = 0x028e, kXboxVersion = 0x0114;
constexpr uint16_t kDS4Vendor = 0x054c, kDS4Product = 0x05c4, kDS4Version = 0x8111;
// The DS4 touchpad click has no button of its own on a gamepad device (the kernel puts it on a
// separate touchpad); it gets the first extra button here.
constexpr uint16_t kDS4TouchpadClick = BTN_TRIGGER_HAPPY1;

// Event slots of one pad, in the order a frame lists its changes.
struct TSlot {
  uint16_t Type;
  uint16_t Code;
};

// Xbox 360 buttons as the xpad driver reports them (X is BTN_X, Y is BTN_Y); the D-pad is a hat.
struct TXboxKey {
  uint16_t Code;
  TXboxButton Button;
};
constexpr TXboxKey kXboxButtons[] = {
    {BTN_A, TXboxButton::A},          {BTN_B, TXboxButton::B},
    {BTN_X, TXboxButton::X},          {BTN_Y, TXboxButton::Y},
    {BTN_TL, TXboxButton::LeftShoulder}, {BTN_TR, TXboxButton::RightShoulder},
    {BTN_SELECT, TXboxButton::Back},  {BTN_START, TXboxButton::Start},
    {BTN_MODE, TXboxButton::Guide},   {BTN_THUMBL, TXboxButton::LeftThumb},
    {BTN_THUMBR, TXboxButton::RightThumb},
};

// DualShock 4 buttons as hid-playstation reports them; the D-pad is a hat.
struct TDS4Key {
  uint16_t Code;
  TDS4Button Button;
};
constexpr TDS4Key kDS4Buttons[] = {
    {BTN_SOUTH, TDS4Button::Cross},   {BTN_EAST, TDS4Button::Circle},  {BTN_NORTH, TDS4Button::Triangle},
    {BTN_WEST, TDS4Button::Square},   {BTN_TL, TDS4Button::L1},        {BTN_TR, TDS4Button::R1},
    {BTN_TL2, TDS4Button::L2},        {BTN_TR2, TDS4Button::R2},       {BTN_SELECT, TDS4Button::Share},
    {BTN_START, TDS4Button::Options}, {BTN_THUMBL, TDS4Button::L3},    {BTN_THUMBR, TDS4Button::R3},
    {BTN_MODE, TDS4Button::PS},       {kDS4TouchpadClick, TDS4Button::TouchpadClick},
};

// -32768 is outside the pad's declared range.
int32_t StickX(int16_t x) { return x == -32768 ? -32767 : x; }
// The Xbox pad's Y is positive up, evdev's positive down.
int32_t InvertY(int16_t y) { return std::clamp(-static_cast<int32_t>(y), -32767, 32767); }

}  // namespace

struct TUinputViGEmApi::TPad {
  TEvdevDeviceSpec Spec;
  std::unique_ptr<IEvdevSink> Sink;  // null until plugged in
  bool PlugFailed = false;
  std::vector<TSlot> Slots;
  std::vector<int32_t> Last;  // what the device shows now
  std::vector<int32_t> Next;
  std::vector<TEvdevEvent> Frame;
  bool Added = false;

  explicit TPad(TEvdevDeviceSpec spec) : Spec(std::move(spec)) {
    for (uint16_t key : Spec.Keys) {
      Slots.push_back({EV_KEY, key});
      Last.push_back(0);
    }
    for (const TAbsAxisSpec& axis : Spec.Axes) {
      Slots.push_back({EV_ABS, axis.Code});
      Last.push_back(axis.Value);
    }
    Next.resize(Slots.size());
    Frame.reserve(Slots.size() + 1);
  }

  // Writes the slots whose value differs from the device's, then one SYN_REPORT.
  void Send() {
    if (!Sink) return;
    Frame.clear();
    for (size_t i = 0; i < Slots.size(); ++i) {
      if (Next[i] == Last[i]) continue;
      Last[i] = Next[i];
      Frame.push_back({Slots[i].Type, Slots[i].Code, Next[i]});
    }
    if (Frame.empty()) return;
    Frame.push_back({EV_SYN, SYN_REPORT, 0});
    Sink->Write(Frame);
  }
};

TEvdevDeviceSpec TUinputViGEmApi::XboxSpec() {
  TEvdevDeviceSpec spec;
  spec.Name = "Kestrova virtual Xbox 360 pad";
  spec.BusType = BUS_USB;
  spec.Vendor = kXboxVendor;
  spec.Product = kXboxProduct;
  spec.Version = kXboxVersion;
  for (const TXboxKey& button : kXboxButtons) spec.Keys.push_back(button.Code);
  spec.Axes = {{ABS_X, -32767, 32767, 16, 128, 0}, {ABS_Y, -32767, 32767, 16, 128, 0},
               {ABS_RX, -32767, 32767, 16, 128, 0}, {ABS_RY, -32767, 32767, 16, 128, 0},
               {ABS_Z, 0, 255, 0, 0, 0},            {ABS_RZ, 0, 255, 0, 0, 0},
               {ABS_HAT0X, -1, 1, 0, 0, 0},         {ABS_HAT0Y, -1, 1, 0, 0, 0}};
  return spec;
}

TEvdevDeviceSpec TUinputViGEmApi::DS4Spec() {
  TEvdevDeviceSpec spec;
  spec.Name = "Kestrova virtual DualShock 4 pad";
  spec.BusType = BUS_USB;
  spec.Vendor = kDS4Vendor;
  spec.Product = kDS4Product;
  spec.Version = kDS4Version;
  for (const TDS4Key& button : kDS4Buttons) spec.Keys.push_back(button.Code);
  spec.Axes = {{ABS_X, 0, 255, 0, 0, 128},   {ABS_Y, 0, 255, 0, 0, 128},  {ABS_RX, 0, 255, 0, 0, 128},
               {ABS_RY, 0, 255, 0, 0, 128},  {ABS_Z, 0, 255, 0, 0, 0},    {ABS_RZ, 0, 255, 0, 0, 0},
               {ABS_HAT0X, -1, 1, 0, 0, 0},  {ABS_HAT0Y, -1, 1, 0, 0, 0}};
  return spec;
}

TUinputViGEmApi::TUinputViGEmApi(TEvdevSinkFactory makeSink) : MakeSink(std::move(makeSink)) {}
TUinputViGEmApi::~TUinputViGEmApi() = default;

void* TUinputViGEmApi::MakePad(const TEvdevDeviceSpec& spec) {
  Pads.push_back(std::make_unique<TPad>(spec));
  return Pads.back().get();
}

bool TUinputViGEmApi::PlugIn(void* target) {
  TPad* pad = Find(target);
  if (!pad) return false;
  if (!pad->Sink && !pad->PlugFailed) {
    // A pad that cannot be made is unavailable, which is how its users hear of it.
    try {
      pad->Sink = MakeSink(pad->Spec);
    } catch (const std::runtime_error&) {
    }
    pad->PlugFailed = !pad->Sink;
  }
  return pad->Sink != nullptr;
}

void* TUinputViGEmApi::vigem_target_x360_alloc() { return MakePad(XboxSpec()); }
void* TUinputViGEmApi::vigem_target_ds4_alloc() { return MakePad(DS4Spec()); }

TUinputViGEmApi::TPad* TUinputViGEmApi::Find(void* target) {
  for (auto& pad : Pads)
    if (pad.get() == target) return pad.get();
  return nullptr;
}

void TUinputViGEmApi::vigem_target_free(void* target) {
  std::erase_if(Pads, [target](const std::unique_ptr<TPad>& pad) { return pad.get() == target; });
}

uint32_t TUinputViGEmApi::vigem_target_add(void*, void* target) {
  TPad* pad = Find(target);
  if (!pad) return 0xE0000001;
  pad->Added = true;
  return VIGEM_ERROR_NONE;
}

uint32_t TUinputViGEmApi::vigem_target_remove(void*, void* target) {
  if (TPad* pad = Find(target)) pad->Added = false;
  return VIGEM_ERROR_NONE;
}

uint32_t TUinputViGEmApi::UpdateXbox(void*, void* target, const TXboxState& state) {
  TPad* pad = Find(target);
  if (!pad || !pad->Added) return 0xE0000001;
  auto& next = pad->Next;
  size_t i = 0;
  for (const TXboxKey& button : kXboxButtons) next[i++] = state.Buttons[button.Button] ? 1 : 0;
  next[i++] = StickX(state.Sticks[0]);
  next[i++] = InvertY(state.Sticks[1]);
  next[i++] = StickX(state.Sticks[2]);
  next[i++] = InvertY(state.Sticks[3]);
  next[i++] = state.LeftTrigger;
  next[i++] = state.RightTrigger;
  const auto held = [&](TXboxButton button) { return state.Buttons[button] ? 1 : 0; };
  next[i++] = held(TXboxButton::Right) - held(TXboxButton::Left);
  next[i++] = held(TXboxButton::Down) - held(TXboxButton::Up);
  pad->Send();
  return VIGEM_ERROR_NONE;
}

uint32_t TUinputViGEmApi::UpdateDualShock(void*, void* target, const TDS4State& state) {
  TPad* pad = Find(target);
  if (!pad || !pad->Added) return 0xE0000001;
  auto& next = pad->Next;
  size_t i = 0;
  for (const TDS4Key& button : kDS4Buttons) next[i++] = state.Buttons[button.Button] ? 1 : 0;
  // The DS4's Y already grows downward, like evdev's.
  for (uint8_t value : state.Sticks) next[i++] = value;
  next[i++] = 0;  // the analog triggers are not driven
  next[i++] = 0;
  const THatAxes dpad = EvdevHat(state.DPad);
  next[i++] = dpad.X;
  next[i++] = dpad.Y;
  pad->Send();
  return VIGEM_ERROR_NONE;
}

}  // namespace kestrova
