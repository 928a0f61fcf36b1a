#include "output/linux/uinput_vigem_api.h"

#include <linux/input.h>

#include <algorithm>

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

// Xbox 360 buttons as the xpad driver reports them (X is BTN_X, Y is BTN_Y), with their report bits.
struct TBit {
  uint16_t Code;
  uint16_t Mask;
};
constexpr TBit kXboxButtons[] = {
    {BTN_A, 0x1000},     {BTN_B, 0x2000},      {BTN_X, 0x4000},      {BTN_Y, 0x8000},
    {BTN_TL, 0x0100},    {BTN_TR, 0x0200},     {BTN_SELECT, 0x0020}, {BTN_START, 0x0010},
    {BTN_MODE, 0x0400},  {BTN_THUMBL, 0x0040}, {BTN_THUMBR, 0x0080},
};

// DualShock 4 buttons as hid-playstation reports them; bits of the 16-bit buttons field.
constexpr TBit kDS4Buttons[] = {
    {BTN_SOUTH, 0x0020},  {BTN_EAST, 0x0040},   {BTN_NORTH, 0x0080},  {BTN_WEST, 0x0010},
    {BTN_TL, 0x0100},     {BTN_TR, 0x0200},     {BTN_TL2, 0x0400},    {BTN_TR2, 0x0800},
    {BTN_SELECT, 0x1000}, {BTN_START, 0x2000},  {BTN_THUMBL, 0x4000}, {BTN_THUMBR, 0x8000},
};

int16_t S16(const uint8_t* at) { return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8))); }
uint16_t U16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// The report's -32768 is outside the pad's declared range.
int32_t StickX(int16_t x) { return x == -32768 ? -32767 : x; }
// Report Y is positive up, evdev Y positive down.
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
  for (const TBit& button : kXboxButtons) spec.Keys.push_back(button.Code);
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
  for (const TBit& button : kDS4Buttons) spec.Keys.push_back(button.Code);
  spec.Keys.push_back(BTN_MODE);
  spec.Keys.push_back(kDS4TouchpadClick);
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
    pad->Sink = MakeSink(pad->Spec);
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

uint32_t TUinputViGEmApi::vigem_target_x360_update(void*, void* target, const uint8_t (&r)[12]) {
  TPad* pad = Find(target);
  if (!pad || !pad->Added) return 0xE0000001;
  const uint16_t buttons = U16(&r[0]);
  auto& next = pad->Next;
  size_t i = 0;
  for (const TBit& button : kXboxButtons) next[i++] = (buttons & button.Mask) ? 1 : 0;
  next[i++] = StickX(S16(&r[4]));
  next[i++] = InvertY(S16(&r[6]));
  next[i++] = StickX(S16(&r[8]));
  next[i++] = InvertY(S16(&r[10]));
  next[i++] = r[2];
  next[i++] = r[3];
  next[i++] = ((buttons & 0x0008) ? 1 : 0) - ((buttons & 0x0004) ? 1 : 0);  // right - left
  next[i++] = ((buttons & 0x0002) ? 1 : 0) - ((buttons & 0x0001) ? 1 : 0);  // down - up
  pad->Send();
  return VIGEM_ERROR_NONE;
}

uint32_t TUinputViGEmApi::vigem_target_ds4_update_ex(void*, void* target, const uint8_t (&r)[63]) {
  TPad* pad = Find(target);
  if (!pad || !pad->Added) return 0xE0000001;
  const uint16_t buttons = U16(&r[4]);
  auto& next = pad->Next;
  size_t i = 0;
  for (const TBit& button : kDS4Buttons) next[i++] = (buttons & button.Mask) ? 1 : 0;
  next[i++] = (r[6] & 0x01) ? 1 : 0;  // PS
  next[i++] = (r[6] & 0x02) ? 1 : 0;  // touchpad click
  // The DS4 report's Y bytes already grow downward, like evdev.
  next[i++] = r[0];
  next[i++] = r[1];
  next[i++] = r[2];
  next[i++] = r[3];
  next[i++] = r[7];
  next[i++] = r[8];
  // D-pad value 0 = N clockwise to 7 = NW; anything else is centred.
  static constexpr int32_t kX[8] = {0, 1, 1, 1, 0, -1, -1, -1}, kY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  const unsigned dpad = buttons & 0x0F;
  next[i++] = dpad < 8 ? kX[dpad] : 0;
  next[i++] = dpad < 8 ? kY[dpad] : 0;
  pad->Send();
  return VIGEM_ERROR_NONE;
}

}  // namespace kestrova
