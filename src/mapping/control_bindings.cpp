#include "mapping/control_bindings.h"

#include <algorithm>
#include <utility>

#include "mapping/update_view.h"

namespace kestrova {

namespace {
bool ComesBefore(const TControlBindings::TEntry& entry, const TGameControl* control) {
  return std::less<const TGameControl*>()(entry.first, control);
}
}  // namespace

void TControlBindings::Caption(const TGameControl* control, AssignmentCode code) {
  if (View && View->Shows()) View->SetCaption(control, AssignmentName(code));
}

void TControlBindings::BindControl(TGameControl* control, AssignmentCode code) {
  if (!control) return;
  if (OnCodeSet) OnCodeSet(code);
  auto it = LowerBound(control);
  if (it == Map.end() || it->first != control) it = Map.emplace(it, control, TControlBinding{});
  TControlBinding& binding = it->second;
  binding.OnChange = [] {};
  binding.Code = code;
  binding.Released = true;
  binding.Control = control;
  Caption(control, code);
}

bool TControlBindings::SetAssignment(TGameControl* control, AssignmentCode code) {
  TControlBinding* binding = Find(control);
  if (!binding) return false;
  if (OnCodeSet) OnCodeSet(code);
  binding->Code = code;
  if (binding->OnChange) binding->OnChange();
  Caption(control, code);
  return true;
}

void TControlBindings::UnbindControl(const TGameControl* control) {
  auto it = LowerBound(control);
  if (it != Map.end() && it->first == control) Map.erase(it);
}

TControlBindings::TMap::iterator TControlBindings::LowerBound(const TGameControl* control) {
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
  return it == Map.end() || it->first != control ? nullptr : &it->second;
}

}  // namespace kestrova
