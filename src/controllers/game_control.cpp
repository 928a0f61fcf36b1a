/*
 * Constructs controls with a generated name and a class level that decides which casts AsButton
 * and AsAxisButton allow.
 */
#include "controllers/game_control.h"

#include <atomic>

namespace kestrova {
namespace {
std::atomic<uint64_t> NextControlNumber{1};

// All control classes share the number, so GameControl1 can be followed by GameControlButton2. The
// atomic step keeps numbers distinct when threads create controls at once.
std::string GeneratedName(const char* className) {
  return std::string(className) + std::to_string(NextControlNumber.fetch_add(1));
}
}  // namespace

uint64_t PeekNextControlNumber() { return NextControlNumber.load(); }

TGameControl::TGameControl() : TGameControl("GameControl", LevelControl) {}
TGameControl::TGameControl(const char* className, ClassLevel level) : Name(GeneratedName(className)), Level(level) {}

TGameControlButton::TGameControlButton() : TGameControlButton("GameControlButton", LevelButton, 0) {}
TGameControlButton::TGameControlButton(uint32_t mask) : TGameControlButton("GameControlButton", LevelButton, mask) {}
TGameControlButton::TGameControlButton(const char* className, ClassLevel level, uint32_t mask)
    : TGameControl(className, level), Mask(mask) {}

TGameControlAxisEmulatedButton::TGameControlAxisEmulatedButton() : TGameControlAxisEmulatedButton(0) {}
// LevelAxis ranks above LevelButton, so both AsButton and AsAxisButton accept this control.
TGameControlAxisEmulatedButton::TGameControlAxisEmulatedButton(uint32_t mask)
    : TGameControlButton("GameControlAxisEmulatedButton", LevelAxis, mask) {}

}  // namespace kestrova
