#pragma once
// The report types the ViGEm client library takes by value, in its documented layouts.

#include <cstdint>

namespace kestrova {

// The Xbox 360 input report: 12 bytes.
struct TXusbReport {
  uint16_t wButtons;
  uint8_t bLeftTrigger;
  uint8_t bRightTrigger;
  int16_t sThumbLX;
  int16_t sThumbLY;
  int16_t sThumbRX;
  int16_t sThumbRY;
};
static_assert(sizeof(TXusbReport) == 12);

// The basic DualShock 4 report (resolved, never sent).
#pragma pack(push, 1)
struct TDS4Report {
  uint8_t bThumbLX, bThumbLY, bThumbRX, bThumbRY;
  uint16_t wButtons;
  uint8_t bSpecial;
  uint8_t bTriggerL, bTriggerR;
};
#pragma pack(pop)
static_assert(sizeof(TDS4Report) == 9);

// The extended DualShock 4 report: 63 bytes.
struct TDS4ReportEx {
  uint8_t ReportBuffer[63];
};
static_assert(sizeof(TDS4ReportEx) == 63);

}  // namespace kestrova
