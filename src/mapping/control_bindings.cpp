/*
 * Keeps each control's codes, layers and turbo rates in a vector sorted by control address and
 * searched by bisection. The edits share one pattern: hold the pass lock, find the entry, announce
 * a new code through OnCodeSet before storing it, change the entry, and raise Changes so that a
 * reader comparing Revision sees it. Edits to an existing entry then call its OnChange, still
 * under the lock.
 */
#include "mapping/control_bindings.h"

#include <algorithm>
#include <utility>

#include "mapping/update_view.h"

namespace kestrova {

namespace {
bool ComesBefore(const TControlBindings::TEntry& entry, const TGameControl* control) {
  // std::less gives a total order over unrelated pointers, which the built-in < does not promise.
  return std::less<const TGameControl*>()(entry.first, control);
}
}  // namespace

void TControlBindings::Caption(const TGameControl* control, AssignmentCode code) {
  if (View && View->Shows()) View->SetCaption(control, AssignmentName(code));
}

void TControlBindings::BindControl(TGameControl* control, AssignmentCode code) {
  const auto hold = HoldPasses(Passes);
  if (!control) return;
  if (OnCodeSet) OnCodeSet(code);
  auto it = LowerBound(control);
  // Emplacing at the lower bound keeps the vector sorted, which every later search depends on.
  if (it == Map.end() || it->first != control) it = Map.emplace(it, control, TControlBinding{});
  TControlBinding& binding = it->second;
  // Rebinding also discards an OnChange set earlier, so its owner has to set it again.
  binding = TControlBinding{};
  binding.OnChange = [] {};
  binding.Code = code;
  binding.Control = control;
  ++Changes;
  Caption(control, code);
}

bool TControlBindings::SetAssignment(TGameControl* control, AssignmentCode code) {
  const auto hold = HoldPasses(Passes);
  TControlBinding* binding = Find(control);
  if (!binding) return false;
  if (OnCodeSet) OnCodeSet(code);
  binding->Code = code;
  if (!TakesTurbo(code)) binding->Turbo = 0;
  ++Changes;
  if (binding->OnChange) binding->OnChange();
  Caption(control, code);
  return true;
}

void TControlBindings::UnbindControl(const TGameControl* control) {
  const auto hold = HoldPasses(Passes);
  auto it = LowerBound(control);
  if (it != Map.end() && it->first == control) {
    Map.erase(it);
    ++Changes;
  }
}

namespace {
bool IsLayer(int layer) { return layer >= 1 && layer <= codes::LayerCount; }
}  // namespace

bool TControlBindings::SetLayerCode(TGameControl* control, int layer, AssignmentCode code) {
  const auto hold = HoldPasses(Passes);
  TControlBinding* binding = IsLayer(layer) ? Find(control) : nullptr;
  if (!binding) return false;
  if (OnCodeSet) OnCodeSet(code);
  const size_t at = static_cast<size_t>(layer - 1);
  // Layer 3 has index 2 and mask bit 4. The bit, not the code, marks the layer as having its own,
  // so code 0 here silences the control instead of falling through.
  binding->LayerMask = static_cast<uint8_t>(binding->LayerMask | (1u << at));
  binding->LayerCodes[at] = code;
  if (!TakesTurbo(code)) binding->LayerTurbo[at] = 0;
  ++Changes;
  if (binding->OnChange) binding->OnChange();
  return true;
}

bool TControlBindings::ClearLayerCode(TGameControl* control, int layer) {
  const auto hold = HoldPasses(Passes);
  TControlBinding* binding = IsLayer(layer) ? Find(control) : nullptr;
  if (!binding) return false;
  const size_t at = static_cast<size_t>(layer - 1);
  binding->LayerMask = static_cast<uint8_t>(binding->LayerMask & ~(1u << at));
  binding->LayerCodes[at] = codes::None;
  // Cleared here because SetLayerCode keeps the old rate for a code that takes turbo; a leftover
  // would come back with the layer's next code.
  binding->LayerTurbo[at] = 0;
  ++Changes;
  if (binding->OnChange) binding->OnChange();
  return true;
}

bool TControlBindings::ClearLayersAndTurbo(TGameControl* control) {
  const auto hold = HoldPasses(Passes);
  TControlBinding* binding = Find(control);
  if (!binding) return false;
  binding->Turbo = 0;
  binding->LayerMask = 0;
  binding->LayerCodes = {};
  binding->LayerTurbo = {};
  // The whole reset counts as one change and gives one OnChange call.
  ++Changes;
  if (binding->OnChange) binding->OnChange();
  return true;
}

bool TControlBindings::SetTurbo(TGameControl* control, int layer, uint8_t rate) {
  const auto hold = HoldPasses(Passes);
  TControlBinding* binding = Find(control);
  // Without this test CodeIn would fall through to the base code, and a rate would be stored for a
  // layer that has nothing to repeat.
  if (!binding || (layer != 0 && !(IsLayer(layer) && binding->HasLayerCode(layer)))) return false;
  // Rate 0 skips these checks, so turbo can be switched off whatever the code is.
  if (rate != 0 && (rate < TurboMinRate || rate > TurboMaxRate || !TakesTurbo(binding->CodeIn(layer)))) return false;
  (layer == 0 ? binding->Turbo : binding->LayerTurbo[static_cast<size_t>(layer - 1)]) = rate;
  ++Changes;
  if (binding->OnChange) binding->OnChange();
  return true;
}

TControlBindings::TMap::iterator TControlBindings::LowerBound(const TGameControl* control) {
  // Turns the const search's result into a mutable iterator by its distance from the start, so the
  // search exists only once.
  return Map.begin() + (std::as_const(*this).LowerBound(control) - Map.cbegin());
}

TControlBindings::TMap::const_iterator TControlBindings::LowerBound(const TGameControl* control) const {
  return std::lower_bound(Map.begin(), Map.end(), control, ComesBefore);
}

TControlBinding* TControlBindings::Find(const TGameControl* control) {
  return const_cast<TControlBinding*>(std::as_const(*this).Find(control));
}

const TControlBinding* TControlBindings::Find(const TGameControl* control) const {
  auto it = LowerBound(control);
  // The lower bound may be the next higher address, so the key is compared before the entry counts
  // as found.
  return it == Map.end() || it->first != control ? nullptr : &it->second;
}

}  // namespace kestrova
