/*
 * Presents virtual Xbox and DualShock 4 pads through the ViGEm client library. The controllers
 * share one connected client, kept in the API object and counted by its users; each adds its own
 * target to it. SetButton and SetStick only change the report held in memory, and SendReport
 * passes it to the driver. When connecting or adding fails, ProblemText says why and the pad stays
 * unavailable, so these calls return false. The scale functions turn stick sums into the ranges
 * the reports take.
 */
#include "output/vigem.h"

#include <cmath>
#include <cstdio>

namespace kestrova {

namespace {

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void PutU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

void SetBits16(uint8_t* at, uint16_t mask, bool on) {
  const uint16_t value = GetU16(at);
  PutU16(at, on ? static_cast<uint16_t>(value | mask) : static_cast<uint16_t>(value & ~mask));
}

void SetBits8(uint8_t& at, uint8_t mask, bool on) {
  at = on ? static_cast<uint8_t>(at | mask) : static_cast<uint8_t>(at & ~mask);
}

// Xbox button bits for indices 0 to 14; 15 and 16 are the triggers.
constexpr uint16_t kXboxButtons[15] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
                                       0x0100, 0x0200, 0x0400, 0x1000, 0x2000, 0x4000, 0x8000};
// DS4 D-pad bits for indices 0 to 3: up, down, left, right.
constexpr uint8_t kDS4Directions[4] = {1, 4, 8, 2};
// DS4 button bits for indices 4 to 15.
constexpr uint16_t kDS4Buttons[12] = {0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400,
                                      0x0200, 0x0100, 0x0080, 0x0040, 0x0020, 0x0010};
// Bytes 0 to 3 hold the sticks and bytes 4 and 5 the buttons. The low four bits of byte 4 are the
// D-pad value, which the button masks leave alone.
constexpr int kDS4ButtonsOffset = 4;
constexpr int kDS4SpecialOffset = 6;

std::string ErrorCode(uint32_t error) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(error));
  return text;
}

}  // namespace

std::string IViGEmApi::ConnectProblem(uint32_t error) const {
  return "could not reach its driver (error " + ErrorCode(error) + ")";
}

TViGEm::TViGEm(std::shared_ptr<IViGEmApi> api) : Api(std::move(api)) {
  if (!Api) return;
  // The first controller connects and later ones reuse the client. It is stored only once
  // connected, so after a failure the next controller tries again.
  if (!Api->ViGEmClient) {
    void* client = Api->vigem_alloc();
    if (!client) {
      ProblemText = "could not be made: its client library is out of memory";
      return;
    }
    if (const uint32_t error = Api->vigem_connect(client); error != VIGEM_ERROR_NONE) {
      Api->vigem_free(client);
      ConnectErrorCode = error;
      ProblemText = Api->ConnectProblem(error);
      return;
    }
    Api->ViGEmClient = client;
  }
  // Counted as soon as the client is usable, even if adding the target fails later; Joined tells
  // the destructor to take the count back.
  ++Api->ViGEmClientUsers;
  Joined = true;
}

TViGEm::~TViGEm() {
  if (!Api || !Joined) return;
  // The target goes before the client it was added to, and the last user disconnects and frees the
  // client. Clearing the pointer lets a later controller connect anew.
  if (Target) {
    Api->vigem_target_remove(Api->ViGEmClient, Target);
    Api->vigem_target_free(Target);
  }
  if (--Api->ViGEmClientUsers == 0) {
    Api->vigem_disconnect(Api->ViGEmClient);
    Api->vigem_free(Api->ViGEmClient);
    Api->ViGEmClient = nullptr;
  }
}

void TViGEm::AddTarget(void* target) {
  // Stored before the add, so the destructor frees the target even when the add fails.
  Target = target;
  if (!Target) {
    ProblemText = "could not be made: its client library is out of memory";
    return;
  }
  if (const uint32_t error = Api->vigem_target_add(Api->ViGEmClient, Target); error != VIGEM_ERROR_NONE) {
    ProblemText = "could not be added by its driver (error " + ErrorCode(error) + ")";
    return;
  }
  AvailableFlag = true;
}

TXboxController::TXboxController(std::shared_ptr<IViGEmApi> api) : TViGEm(std::move(api)) {
  if (!Joined) return;
  AddTarget(Api->vigem_target_x360_alloc());
  if (AvailableFlag) Report.fill(0);
}

bool TXboxController::SetButton(bool pressed, int index) {
  if (!AvailableFlag) return false;
  if (index >= 0 && index < 15) {
    // The bits skip 0x0800, so index 11 is 0x1000.
    SetBits16(&Report[0], kXboxButtons[index], pressed);
  } else if (index == 15 || index == 16) {
    Report[index == 15 ? 2 : 3] = pressed ? 255 : 0;
  } else {
    return false;
  }
  return true;
}

bool TXboxController::SetStick(int32_t value, int stick) {
  if (!AvailableFlag || stick < 0 || stick > 3) return false;
  // Each stick value takes two bytes from byte 4 on. The cast keeps the two's complement bits, so
  // -32767 is stored as 01 80.
  PutU16(&Report[4 + 2 * stick], static_cast<uint16_t>(value));
  return true;
}

bool TXboxController::SendReport() {
  if (!AvailableFlag) return false;
  const auto& bytes = *reinterpret_cast<const uint8_t(*)[12]>(Report.data());
  return Api->vigem_target_x360_update(Api->ViGEmClient, Target, bytes) == VIGEM_ERROR_NONE;
}

TDualShockController::TDualShockController(std::shared_ptr<IViGEmApi> api) : TViGEm(std::move(api)) {
  Directions = 0;
  if (!Joined) return;
  AddTarget(Api->vigem_target_ds4_alloc());
  if (AvailableFlag) {
    Report.fill(0);
    // 0x80 is the middle of the byte range, the same value ScaleDS4Stick gives for 0.
    for (int stick = 0; stick < 4; ++stick) Report[stick] = 0x80;
    Report[kDS4ButtonsOffset] = 8;  // D-pad centred
  }
}

bool TDualShockController::SetButton(bool pressed, int index) {
  if (!AvailableFlag) return false;
  if (index >= 0 && index < 4) {
    // Held directions are collected as separate bits, because the report has one value for the
    // whole D-pad; SendReport works it out.
    SetBits8(Directions, kDS4Directions[index], pressed);
  } else if (index >= 4 && index < 16) {
    SetBits16(&Report[kDS4ButtonsOffset], kDS4Buttons[index - 4], pressed);
  } else if (index == 16 || index == 17) {
    SetBits8(Report[kDS4SpecialOffset], index == 16 ? 0x01 : 0x02, pressed);
  } else {
    return false;
  }
  return true;
}

bool TDualShockController::SetStick(int32_t value, int stick) {
  if (!AvailableFlag || stick < 0 || stick > 3) return false;
  Report[stick] = static_cast<uint8_t>(value);
  return true;
}

bool TDualShockController::SendReport() {
  if (!AvailableFlag) return false;
  // Replaces only the low four bits: up and right held give Directions 3 and D-pad value 1, and
  // the buttons in the high bits stay.
  Report[kDS4ButtonsOffset] = static_cast<uint8_t>((Report[kDS4ButtonsOffset] & 0xF0) | DS4DPadValue(Directions));
  const auto& bytes = *reinterpret_cast<const uint8_t(*)[63]>(Report.data());
  return Api->vigem_target_ds4_update_ex(Api->ViGEmClient, Target, bytes) == VIGEM_ERROR_NONE;
}

uint8_t DS4DPadValue(uint8_t directions) {
  const bool n = directions & 1, e = directions & 2, s = directions & 4, w = directions & 8;
  if (!n && !e && !s && !w) return 8;
  // Diagonals are tested before single directions, which would otherwise hide them. Values run
  // clockwise from 0 for up; up and down together without a side give 4, down.
  if (n && w) return 7;
  if (s && w) return 5;
  if (n && e) return 1;
  if (e && s) return 3;
  if (w) return 6;
  if (s) return 4;
  if (e) return 2;
  return 0;
}

int32_t ScaleXboxStick(float sum) {
  const float scaled = sum * 32767.0f;
  // Rounds halves away from zero: 0.5 gives 16383.5 and then 16384, and -0.5 gives -16384.
  const float value = sum > 0 ? std::trunc(scaled + 0.5f) : std::trunc(scaled - 0.5f);
  if (!(value > -32767.0f)) return -32767;  // also catches NaN
  if (value > 32767.0f) return 32767;
  return static_cast<int32_t>(value);
}

int32_t ScaleDS4Stick(float sum) {
  // -1 maps to 0 and 0 to 128; 1 gives 256 and is limited to 255. NaN fails the next comparison
  // and gives 0.
  const float value = std::round(sum * 128.0f + 128.0f);
  if (!(value > 0.0f)) return 0;
  if (value > 255.0f) return 255;
  return static_cast<int32_t>(value);
}

}  // namespace kestrova
