/*
 * Grants every claim without looking for another copy, so Claim never returns null here and no
 * window is ever woken.
 */
#include "system/single_instance.h"

namespace kestrova {

// Empty, but it must be a complete type before the destructor below, where unique_ptr deletes it.
struct TSingleInstance::TState {};

std::unique_ptr<TSingleInstance> TSingleInstance::Claim(bool, TOtherCopy& other) {
  other = TOtherCopy::None;
  return std::unique_ptr<TSingleInstance>(new TSingleInstance(std::make_unique<TState>()));
}

bool TSingleInstance::WakeRunningWindow() { return false; }

TSingleInstance::TSingleInstance(std::unique_ptr<TState> state) : State(std::move(state)) {}
TSingleInstance::~TSingleInstance() = default;
void TSingleInstance::OnWake(std::function<void()>) {}

}  // namespace kestrova
