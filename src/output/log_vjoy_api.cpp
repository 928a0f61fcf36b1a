#include "output/log_vjoy_api.h"

#include <charconv>
#include <string_view>

namespace kestrova {

namespace {
constexpr uint32_t kDevice = 1;
constexpr int kStatusOwned = 0, kStatusFree = 1, kStatusMissing = 3;
constexpr uint32_t kFirstUsage = 0x30, kLastUsage = 0x37;

bool Known(uint32_t device) { return device == kDevice; }

// Appends to a line without a format parser: these lines are written on every update.
void Put(std::string& out, std::string_view text) { out.append(text); }
void Put(std::string& out, int64_t number) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}
}  // namespace

int TLogVJoyApi::GetVJDStatus(uint32_t device) {
  if (!Known(device)) return kStatusMissing;
  return Acquired ? kStatusOwned : kStatusFree;
}

bool TLogVJoyApi::AcquireVJD(uint32_t device) {
  if (!Known(device) || Acquired) return false;
  Acquired = true;
  return true;
}

void TLogVJoyApi::RelinquishVJD(uint32_t device) {
  if (Known(device)) Acquired = false;
}

int TLogVJoyApi::GetVJDButtonNumber(uint32_t device) { return Known(device) ? 128 : 0; }
int TLogVJoyApi::GetVJDContPovNumber(uint32_t device) { return Known(device) ? 4 : 0; }

bool TLogVJoyApi::GetVJDAxisExist(uint32_t device, uint32_t usage) {
  return Known(device) && usage >= kFirstUsage && usage <= kLastUsage;
}

bool TLogVJoyApi::GetVJDAxisMin(uint32_t device, uint32_t usage, int32_t* value) {
  if (!GetVJDAxisExist(device, usage)) return false;
  *value = 0;
  return true;
}

bool TLogVJoyApi::GetVJDAxisMax(uint32_t device, uint32_t usage, int32_t* value) {
  if (!GetVJDAxisExist(device, usage)) return false;
  *value = 32767;
  return true;
}

bool TLogVJoyApi::SetBtn(bool pressed, uint32_t, uint8_t button) {
  Put(Pending, R"({"dev":"vjoy","op":"SetButton","pressed":)");
  Put(Pending, pressed ? "true" : "false");
  Put(Pending, R"(,"button":)");
  Put(Pending, button);
  Put(Pending, "}\n");
  return true;
}

bool TLogVJoyApi::SetAxis(int32_t value, uint32_t, uint32_t usage) {
  Put(Pending, R"({"dev":"vjoy","op":"SetAxis","usage":)");
  Put(Pending, usage);
  Put(Pending, R"(,"value":)");
  Put(Pending, value);
  Put(Pending, "}\n");
  return true;
}

bool TLogVJoyApi::SetDiscPov(int32_t value, uint32_t, uint8_t hat) {
  Put(Pending, R"({"dev":"vjoy","op":"SetDiscreteHat","hat":)");
  Put(Pending, hat);
  Put(Pending, R"(,"value":)");
  Put(Pending, value);
  Put(Pending, "}\n");
  return true;
}

bool TLogVJoyApi::SetContPov(uint32_t value, uint32_t, uint8_t hat) {
  Put(Pending, R"({"dev":"vjoy","op":"SetContinuousHat","hat":)");
  Put(Pending, hat);
  Put(Pending, R"(,"value":)");
  Put(Pending, value);
  Put(Pending, "}\n");
  return true;
}

void TLogVJoyApi::Flush() {
  if (Pending.empty()) return;
  Pending.pop_back();  // WriteLine ends the last line itself
  Log->WriteLine(Pending);
  Pending.clear();
}

}  // namespace kestrova
