#include "output/windows/win_vigem_api.h"

#include <utility>

namespace kestrova {

namespace {

constexpr std::pair<TXboxButton, uint16_t> kXusbButtons[] = {
    {TXboxButton::Up, 0x0001},         {TXboxButton::Down, 0x0002},          {TXboxButton::Left, 0x0004},
    {TXboxButton::Right, 0x0008},      {TXboxButton::Start, 0x0010},         {TXboxButton::Back, 0x0020},
    {TXboxButton::LeftThumb, 0x0040},  {TXboxButton::RightThumb, 0x0080},    {TXboxButton::LeftShoulder, 0x0100},
    {TXboxButton::RightShoulder, 0x0200}, {TXboxButton::Guide, 0x0400},      {TXboxButton::A, 0x1000},
    {TXboxButton::B, 0x2000},          {TXboxButton::X, 0x4000},             {TXboxButton::Y, 0x8000},
};

// Bits of the buttons field; PS and the touchpad click are in the special byte.
constexpr std::pair<TDS4Button, uint16_t> kDS4Buttons[] = {
    {TDS4Button::Square, 0x0010}, {TDS4Button::Cross, 0x0020}, {TDS4Button::Circle, 0x0040},
    {TDS4Button::Triangle, 0x0080}, {TDS4Button::L1, 0x0100},  {TDS4Button::R1, 0x0200},
    {TDS4Button::L2, 0x0400},     {TDS4Button::R2, 0x0800},    {TDS4Button::Share, 0x1000},
    {TDS4Button::Options, 0x2000}, {TDS4Button::L3, 0x4000},   {TDS4Button::R3, 0x8000},
};

}  // namespace

std::shared_ptr<TWinViGEmApi> TWinViGEmApi::Load() {
  TLibrary library = TLibrary::LoadQuietly(L"ViGEmClient.dll");
  if (!library) return nullptr;
  return std::make_shared<TWinViGEmApi>(std::move(library));
}

TWinViGEmApi::TWinViGEmApi(TLibrary library) : Library(std::move(library)) {
  Library.Required(Fn.vigem_alloc, "vigem_alloc");
  Library.Required(Fn.vigem_free, "vigem_free");
  Library.Required(Fn.vigem_connect, "vigem_connect");
  Library.Required(Fn.vigem_disconnect, "vigem_disconnect");
  Library.Required(Fn.vigem_target_x360_alloc, "vigem_target_x360_alloc");
  Library.Required(Fn.vigem_target_ds4_alloc, "vigem_target_ds4_alloc");
  Library.Required(Fn.vigem_target_free, "vigem_target_free");
  Library.Required(Fn.vigem_target_add, "vigem_target_add");
  Library.Required(Fn.vigem_target_remove, "vigem_target_remove");
  Library.Required(Fn.vigem_target_x360_update, "vigem_target_x360_update");
  Library.Required(Fn.vigem_target_ds4_update, "vigem_target_ds4_update");
  Library.Required(Fn.vigem_target_ds4_update_ex, "vigem_target_ds4_update_ex");
  Library.Required(Fn.vigem_target_is_waitable_add_supported, "vigem_target_is_waitable_add_supported");
}

// Returns the end of a sentence without its subject, for the caller to complete; other codes get
// the base class's words.
std::string TWinViGEmApi::ConnectProblem(uint32_t error) const {
  constexpr const char* kWhere = "get it from https://github.com/nefarius/ViGEmBus/releases";
  switch (error) {
    case 0xE0000001:  // VIGEM_ERROR_BUS_NOT_FOUND
      return std::string("needs the ViGEmBus driver, which is not installed; ") + kWhere;
    case 0xE0000008:  // VIGEM_ERROR_BUS_VERSION_MISMATCH
      return std::string("needs a newer ViGEmBus driver than the one installed; ") + kWhere;
    case 0xE0000009:  // VIGEM_ERROR_BUS_ACCESS_FAILED
      return "could not open the ViGEmBus driver (another program may hold it)";
    default:
      return IViGEmApi::ConnectProblem(error);
  }
}

uint32_t TWinViGEmApi::UpdateXbox(void* client, void* target, const TXboxState& state) {
  return Fn.vigem_target_x360_update(client, target, PackXusbReport(state));
}

uint32_t TWinViGEmApi::UpdateDualShock(void* client, void* target, const TDS4State& state) {
  return Fn.vigem_target_ds4_update_ex(client, target, PackDS4ReportEx(state));
}

TXusbReport PackXusbReport(const TXboxState& state) {
  TXusbReport report{};
  for (const auto& [button, mask] : kXusbButtons)
    if (state.Buttons[button]) report.wButtons = static_cast<uint16_t>(report.wButtons | mask);
  report.bLeftTrigger = state.LeftTrigger;
  report.bRightTrigger = state.RightTrigger;
  report.sThumbLX = state.Sticks[0];
  report.sThumbLY = state.Sticks[1];
  report.sThumbRX = state.Sticks[2];
  report.sThumbRY = state.Sticks[3];
  return report;
}

TDS4ReportEx PackDS4ReportEx(const TDS4State& state) {
  TDS4ReportEx report{};
  uint8_t* bytes = report.ReportBuffer;
  for (size_t stick = 0; stick < 4; ++stick) bytes[stick] = state.Sticks[stick];
  // The D-pad values run clockwise from north, as THatDirection does, and 8 is centred.
  static_assert(static_cast<int>(THatDirection::N) == 0 && static_cast<int>(THatDirection::NW) == 7 &&
                static_cast<int>(THatDirection::Centred) == 8);
  uint16_t buttons = static_cast<uint16_t>(state.DPad);
  for (const auto& [button, mask] : kDS4Buttons)
    if (state.Buttons[button]) buttons = static_cast<uint16_t>(buttons | mask);
  bytes[4] = static_cast<uint8_t>(buttons & 0xFF);  // little-endian
  bytes[5] = static_cast<uint8_t>(buttons >> 8);
  if (state.Buttons[TDS4Button::PS]) bytes[6] |= 0x01;
  if (state.Buttons[TDS4Button::TouchpadClick]) bytes[6] |= 0x02;
  return report;
}

}  // namespace kestrova
