#include "output/log_vjoy_api.h"

#include <cinttypes>
#include <cstdio>

namespace kestrova {

namespace {
constexpr uint32_t kDevice = 1;
constexpr int kStatusOwned = 0, kStatusFree = 1, kStatusMissing = 3;
constexpr uint32_t kFirstUsage = 0x30, kLastUsage = 0x37;

bool Known(uint32_t device) { return device == kDevice; }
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
  char line[96];
  int n = std::snprintf(line, sizeof line, R"({"dev":"vjoy","op":"SetButton","pressed":%s,"button":%u})",
                        pressed ? "true" : "false", unsigned(button));
  Log->WriteLine({line, size_t(n)});
  return true;
}

bool TLogVJoyApi::SetAxis(int32_t value, uint32_t, uint32_t usage) {
  char line[96];
  int n = std::snprintf(line, sizeof line, R"({"dev":"vjoy","op":"SetAxis","usage":%)" PRIu32 R"(,"value":%)" PRId32 "}",
                        usage, value);
  Log->WriteLine({line, size_t(n)});
  return true;
}

bool TLogVJoyApi::SetDiscPov(int32_t value, uint32_t, uint8_t hat) {
  char line[96];
  int n = std::snprintf(line, sizeof line, R"({"dev":"vjoy","op":"SetDiscreteHat","hat":%u,"value":%)" PRId32 "}",
                        unsigned(hat), value);
  Log->WriteLine({line, size_t(n)});
  return true;
}

bool TLogVJoyApi::SetContPov(uint32_t value, uint32_t, uint8_t hat) {
  char line[96];
  int n = std::snprintf(line, sizeof line, R"({"dev":"vjoy","op":"SetContinuousHat","hat":%u,"value":%)" PRIu32 "}",
                        unsigned(hat), value);
  Log->WriteLine({line, size_t(n)});
  return true;
}

}  // namespace kestrova
