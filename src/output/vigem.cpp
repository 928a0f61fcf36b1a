#include "output/vigem.h"

#include <cmath>
#include <cstdio>

namespace kestrova {

namespace {

// Pad button index (the assignment table's) to button: Xbox 0 to 14 (15 and 16 are the triggers).
constexpr TXboxButton kXboxButtons[15] = {
    TXboxButton::Up,           TXboxButton::Down,          TXboxButton::Left,      TXboxButton::Right,
    TXboxButton::Start,        TXboxButton::Back,          TXboxButton::LeftThumb, TXboxButton::RightThumb,
    TXboxButton::LeftShoulder, TXboxButton::RightShoulder, TXboxButton::Guide,     TXboxButton::A,
    TXboxButton::B,            TXboxButton::X,             TXboxButton::Y};
// DS4 indices 0 to 3 are the D-pad: up, down, left, right.
constexpr uint8_t kDS4Directions[4] = {1, 4, 8, 2};
// DS4 indices 4 to 17.
constexpr TDS4Button kDS4Buttons[14] = {
    TDS4Button::R3,       TDS4Button::L3,     TDS4Button::Options, TDS4Button::Share,  TDS4Button::R2,
    TDS4Button::L2,       TDS4Button::R1,     TDS4Button::L1,      TDS4Button::Triangle, TDS4Button::Circle,
    TDS4Button::Cross,    TDS4Button::Square, TDS4Button::PS,      TDS4Button::TouchpadClick};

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
}

bool TXboxController::SetButton(bool pressed, int index) {
  if (!AvailableFlag) return false;
  if (index >= 0 && index < 15) {
    Pad.Buttons.Set(kXboxButtons[index], pressed);
  } else if (index == 15 || index == 16) {
    (index == 15 ? Pad.LeftTrigger : Pad.RightTrigger) = pressed ? 255 : 0;
  } else {
    return false;
  }
  return true;
}

bool TXboxController::SetStick(int32_t value, int stick) {
  if (!AvailableFlag || stick < 0 || stick > 3) return false;
  Pad.Sticks[stick] = static_cast<int16_t>(value);  // low 16 bits, as the report field holds
  return true;
}

bool TXboxController::SendReport() {
  if (!AvailableFlag) return false;
  return Api->UpdateXbox(Api->ViGEmClient, Target, Pad) == VIGEM_ERROR_NONE;
}

TDualShockController::TDualShockController(std::shared_ptr<IViGEmApi> api) : TViGEm(std::move(api)) {
  if (!Joined) return;
  AddTarget(Api->vigem_target_ds4_alloc());
}

bool TDualShockController::SetButton(bool pressed, int index) {
  if (!AvailableFlag) return false;
  if (index >= 0 && index < 4) {
    DPadHeld = pressed ? static_cast<uint8_t>(DPadHeld | kDS4Directions[index])
                       : static_cast<uint8_t>(DPadHeld & ~kDS4Directions[index]);
  } else if (index >= 4 && index < 18) {
    Pad.Buttons.Set(kDS4Buttons[index - 4], pressed);
  } else {
    return false;
  }
  return true;
}

bool TDualShockController::SetStick(int32_t value, int stick) {
  if (!AvailableFlag || stick < 0 || stick > 3) return false;
  Pad.Sticks[stick] = static_cast<uint8_t>(value);  // low 8 bits, as the report field holds
  return true;
}

bool TDualShockController::SendReport() {
  if (!AvailableFlag) return false;
  Pad.DPad = DS4DPad(DPadHeld);
  return Api->UpdateDualShock(Api->ViGEmClient, Target, Pad) == VIGEM_ERROR_NONE;
}

THatDirection DS4DPad(uint8_t directions) {
  const bool n = directions & 1, e = directions & 2, s = directions & 4, w = directions & 8;
  if (!n && !e && !s && !w) return THatDirection::Centred;
  if (n && w) return THatDirection::NW;
  if (s && w) return THatDirection::SW;
  if (n && e) return THatDirection::NE;
  if (e && s) return THatDirection::SE;
  if (w) return THatDirection::W;
  if (s) return THatDirection::S;
  if (e) return THatDirection::E;
  return THatDirection::N;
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
