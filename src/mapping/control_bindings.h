#pragma once
// The per-control bindings: which code each mapped control (and each screen region) carries, and
// whether its release action has been issued. The update cycle walks them in control-address
// order, every message.

#include <functional>
#include <utility>
#include <vector>

#include "controllers/game_control.h"
#include "mapping/assignment_code.h"

namespace kestrova {

class IUpdateView;

struct TControlBinding {
  // Called after Code changed through SetAssignment (menu, capture, settings load).
  std::function<void()> OnChange;
  AssignmentCode Code = 0;
  // True once the release action ran; a new binding starts released, so a control that was never
  // held issues no release.
  bool Released = true;
  TGameControl* Control = nullptr;
};

class TControlBindings {
 public:
  // Sorted by control address, in one block: the walk every message stays in the cache, where a
  // tree of a few hundred nodes cost more than the rest of the pass. Binding or unbinding moves
  // entries, so a pointer from Find holds only until the next one.
  using TEntry = std::pair<TGameControl*, TControlBinding>;
  using TMap = std::vector<TEntry>;

  // view: gets the captions; may be null (no captions shown).
  explicit TControlBindings(IUpdateView* view = nullptr) : View(view) {}
  void SetView(IUpdateView* view) { View = view; }

  // Creates or overwrites the control's binding: the code, Released true, an empty OnChange.
  // A null control is ignored.
  void BindControl(TGameControl* control, AssignmentCode code);
  // Sets the code of a bound control, calls its OnChange and re-captions it; an unbound control is
  // left alone. Returns whether the control was bound.
  bool SetAssignment(TGameControl* control, AssignmentCode code);
  void UnbindControl(const TGameControl* control);
  void Clear() { Map.clear(); }

  // Told every code a binding gets (BindControl, SetAssignment) before it is used, so that a
  // device the code needs can be made then.
  std::function<void(AssignmentCode)> OnCodeSet;

  TControlBinding* Find(const TGameControl* control);
  const TControlBinding* Find(const TGameControl* control) const;
  bool IsBound(const TGameControl* control) const { return Find(control) != nullptr; }

  TMap::iterator begin() { return Map.begin(); }
  TMap::iterator end() { return Map.end(); }
  TMap::const_iterator begin() const { return Map.begin(); }
  TMap::const_iterator end() const { return Map.end(); }
  size_t size() const { return Map.size(); }

 private:
  void Caption(const TGameControl* control, AssignmentCode code);
  TMap::iterator LowerBound(const TGameControl* control);
  TMap::const_iterator LowerBound(const TGameControl* control) const;

  TMap Map;
  IUpdateView* View;
};

}  // namespace kestrova
