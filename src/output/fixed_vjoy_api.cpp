/*
 * Answers the driver queries from constants and one Acquired flag, so device 1 moves between free
 * and owned while other numbers are missing and have no controls.
 */
#include "output/fixed_vjoy_api.h"

namespace kestrova {

namespace {
constexpr int kStatusOwned = 0, kStatusFree = 1, kStatusMissing = 3;
}  // namespace

int TFixedVJoyApi::GetVJDStatus(uint32_t device) {
  if (!Known(device)) return kStatusMissing;
  return Acquired ? kStatusOwned : kStatusFree;
}

bool TFixedVJoyApi::AcquireVJD(uint32_t device) {
  // A second acquire fails until RelinquishVJD has cleared the flag.
  if (!Known(device) || Acquired) return false;
  Acquired = true;
  return true;
}

void TFixedVJoyApi::RelinquishVJD(uint32_t device) {
  if (Known(device)) Acquired = false;
}

int TFixedVJoyApi::GetVJDButtonNumber(uint32_t device) { return Known(device) ? ButtonCount : 0; }
int TFixedVJoyApi::GetVJDContPovNumber(uint32_t device) { return Known(device) ? HatCount : 0; }

bool TFixedVJoyApi::GetVJDAxisExist(uint32_t device, uint32_t usage) {
  // With 8 axes from 0x30, usages 0x30 to 0x37 exist and 0x38 is the first that does not.
  return Known(device) && usage >= FirstAxisUsage && usage < FirstAxisUsage + AxisCount;
}

bool TFixedVJoyApi::GetVJDAxisMin(uint32_t device, uint32_t usage, int32_t* value) {
  if (!GetVJDAxisExist(device, usage)) return false;
  *value = 0;
  return true;
}

bool TFixedVJoyApi::GetVJDAxisMax(uint32_t device, uint32_t usage, int32_t* value) {
  // On failure *value stays untouched, so callers must check the result.
  if (!GetVJDAxisExist(device, usage)) return false;
  *value = AxisMaximum;
  return true;
}

}  // namespace kestrova
