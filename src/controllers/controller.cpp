/*
 * Builds a controller's controls from a fixed table, then sets their pressed state from a button
 * word and from stick positions, finding stick controls by their table index.
 */
#include "controllers/controller.h"

#include "controllers/stick_directions.h"

namespace kestrova {
namespace {
std::atomic<uint64_t> NextControllerNumber{1};
}

uint64_t PeekNextControllerNumber() { return NextControllerNumber.load(); }

TController::TController(const char* className)
    : Name(std::string(className) + std::to_string(NextControllerNumber.fetch_add(1))) {}

void TController::CreateControls(const TControlSpec* table, size_t count) {
  Controls.reserve(Controls.size() + count);
  for (size_t i = 0; i < count; ++i) {
    std::unique_ptr<TGameControl> control;
    if (table[i].StickDirection)
      control = std::make_unique<TGameControlAxisEmulatedButton>(table[i].Mask);
    else
      control = std::make_unique<TGameControlButton>(table[i].Mask);
    control->Name = table[i].Name;
    Controls.push_back(std::move(control));
  }
  // EvaluateStick checks its indices against this count, so it must follow every change of
  // Controls.
  ControlCount = static_cast<int32_t>(Controls.size());
}

// Stick directions are buttons too, so their Pressed is overwritten here as well; an EvaluateStick
// call made afterwards replaces it.
void TController::SetButtons(uint32_t hold) {
  for (auto& control : Controls)
    if (TGameControlButton* button = control->AsButton()) button->Pressed = (hold & button->Mask) != 0;
}

void TController::EvaluateStick(float x, float y, int negX, int posX, int negY, int posY) {
  auto at = [this](int i) -> TGameControl* {
    // An index outside the list becomes nullptr, which makes EvaluateStickDirections throw before
    // it changes anything.
    return i >= 0 && i < ControlCount ? Controls[static_cast<size_t>(i)].get() : nullptr;
  };
  EvaluateStickDirections(x, y, DeadZone(), at(negX), at(posX), at(negY), at(posY));
}

}  // namespace kestrova
