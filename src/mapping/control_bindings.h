#pragma once
// The per-control bindings: which code each mapped control (and each screen region) carries, and
// whether its release action has been issued. The update cycle walks them in control-address
// order, every message.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "controllers/game_control.h"
#include "mapping/assignment_code.h"
#include "mapping/pass_lock.h"

namespace kestrova {

class IUpdateView;

struct TControlBinding {
  // Called after Code changed through SetAssignment (menu, capture, settings load).
  std::function<void()> OnChange;
  // The base code: what the control does when no layer is active, or the active one gives it no
  // code of its own.
  AssignmentCode Code = 0;
  // True once the release action ran; a new binding starts released, so a control that was never
  // held issues no release.
  bool Released = true;
  // Presses a second while held (0: none) of the base code; kept only while the code takes turbo.
  uint8_t Turbo = 0;
  // Bit n - 1: layer n has a code of its own (which may be 0, nothing, to silence the control).
  uint8_t LayerMask = 0;
  // Set by the update cycle while its turbo timer repeats the code.
  bool Repeating = false;
  TGameControl* Control = nullptr;
  // The codes and rates of layers 1 to 4, where LayerMask says so.
  std::array<AssignmentCode, codes::LayerCount> LayerCodes{};
  std::array<uint8_t, codes::LayerCount> LayerTurbo{};

  // layer 0 is the base.
  bool HasLayerCode(int layer) const { return layer > 0 && ((LayerMask >> (layer - 1)) & 1); }
  // What the control does in a layer: the layer's own code, else (falling through) the base code.
  AssignmentCode CodeIn(int layer) const { return HasLayerCode(layer) ? LayerCodes[layer - 1] : Code; }
  uint8_t TurboIn(int layer) const { return HasLayerCode(layer) ? LayerTurbo[layer - 1] : Turbo; }
  // Every code the binding carries, the base first (for making the devices they need).
  template <class F>
  void ForEachCode(F&& f) const {
    f(Code);
    for (int layer = 1; layer <= codes::LayerCount; ++layer)
      if (HasLayerCode(layer)) f(LayerCodes[layer - 1]);
  }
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
  // Taken by every edit below (and Clear): the passes read the bindings on another thread.
  void SetPassLock(TPassLock* lock) { Passes = lock; }

  // Creates or overwrites the control's binding: the code, Released true, an empty OnChange, no
  // layer codes, no turbo. A null control is ignored.
  void BindControl(TGameControl* control, AssignmentCode code);
  // Sets the base code of a bound control, calls its OnChange and re-captions it; an unbound
  // control is left alone. A code that takes no turbo ends the base turbo. Returns whether the
  // control was bound.
  bool SetAssignment(TGameControl* control, AssignmentCode code);
  void UnbindControl(const TGameControl* control);
  void Clear() {
    const auto hold = HoldPasses(Passes);
    Map.clear();
    ++Changes;
  }

  // Layers 1 to 4 (other numbers are refused: false, as for an unbound control). A layer's code
  // acts instead of the base code while that layer is active; the caption keeps showing the base
  // code (a window that edits a layer captions its buttons itself). Calls OnChange.
  bool SetLayerCode(TGameControl* control, int layer, AssignmentCode code);
  // The layer falls through to the base code again; its turbo goes with it.
  bool ClearLayerCode(TGameControl* control, int layer);
  // Every layer falls through and no code repeats (what a settings file or profile that names
  // the control but no layers means).
  bool ClearLayersAndTurbo(TGameControl* control);
  // Turbo of the base (layer 0) or of a layer's own code: rate 0 (off) or TurboMinRate to
  // TurboMaxRate. Refused (false) for a rate out of range, a layer without a code of its own, or
  // a code that takes no turbo (TakesTurbo). Calls OnChange.
  bool SetTurbo(TGameControl* control, int layer, uint8_t rate);

  // Grows with every change of a binding (made through the operations above), so the update
  // cycle knows when what it keeps about the bindings is out of date.
  uint64_t Revision() const { return Changes; }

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
  TPassLock* Passes = nullptr;
  uint64_t Changes = 0;
};

}  // namespace kestrova
