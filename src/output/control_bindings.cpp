/*
 * Keeps one binding per control in a map and tells the view the caption of each code set.
 * BindControl creates or resets an entry, while SetAssignment changes only one that exists; both
 * pass the code to OnCodeSet before storing it.
 */
#include "output/control_bindings.h"

#include "intake/update_view.h"

namespace kestrova {

void TControlBindings::Caption(const TGameControl* control, AssignmentCode code) {
  // The name is built only for a view that shows something.
  if (View && View->Shows()) View->SetCaption(control, AssignmentName(code));
}

void TControlBindings::BindControl(TGameControl* control, AssignmentCode code) {
  if (!control) return;
  if (OnCodeSet) OnCodeSet(code);
  TControlBinding& binding = Map[control];
  // Rebinding drops the earlier callback, so it does not run for the new code.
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
  // Stored before OnChange runs, so the callback finds the new code in place.
  binding->Code = code;
  if (binding->OnChange) binding->OnChange();
  Caption(control, code);
  return true;
}

void TControlBindings::UnbindControl(const TGameControl* control) {
  auto it = Map.find(control);
  if (it != Map.end()) Map.erase(it);
}

TControlBinding* TControlBindings::Find(const TGameControl* control) {
  auto it = Map.find(control);
  return it == Map.end() ? nullptr : &it->second;
}

const TControlBinding* TControlBindings::Find(const TGameControl* control) const {
  auto it = Map.find(control);
  return it == Map.end() ? nullptr : &it->second;
}

}  // namespace kestrova
