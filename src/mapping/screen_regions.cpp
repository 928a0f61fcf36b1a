#include "mapping/screen_regions.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {
bool ReachesEdge(float value, float edge) {
  if (value >= edge) return true;
  float tolerance = std::max(std::fabs(value), std::fabs(edge)) * 1.25e-6f;
  if (tolerance == 0) tolerance = 6.25e-37f;
  return edge - value <= tolerance;
}
}  // namespace

bool RectContains(const TRegionRect& rect, float x, float y) {
  return x < rect.Right && y < rect.Bottom && ReachesEdge(x, rect.Left) && ReachesEdge(y, rect.Top);
}

TScreenRegions::~TScreenRegions() {
  for (const auto& region : List) Bindings.UnbindControl(region->Control);
}

TScreenRegion& TScreenRegions::AddRegion(AssignmentCode code, const std::string& name, TRegionRect rect,
                                         bool enabled) {
  auto control = std::make_unique<TGameControlButton>();
  control->Kind = RegionKind;
  ++Counter;
  auto region = std::make_unique<TScreenRegion>();
  region->Control = static_cast<TGameControlButton*>(Controller.AddControl(std::move(control)));
  region->Enabled = enabled;
  region->Rect = rect;
  region->Name = name.empty() ? "Region " + std::to_string(Counter) : name;
  Bindings.BindControl(region->Control, code);
  List.push_back(std::move(region));
  return *List.back();
}

void TScreenRegions::RemoveRegion(const TScreenRegion* region) {
  auto it = std::find_if(List.begin(), List.end(), [region](const auto& r) { return r.get() == region; });
  if (it == List.end()) return;
  TGameControlButton* control = (*it)->Control;
  Bindings.UnbindControl(control);
  List.erase(it);
  Controller.RemoveControl(control);
}

void TScreenRegions::RemoveAll() {
  while (!List.empty()) RemoveRegion(List.front().get());
}

TScreenRegion* TScreenRegions::FindByControl(const TGameControl* control) const {
  for (const auto& region : List)
    if (region->Control == control) return region.get();
  return nullptr;
}

TScreenRegion* TScreenRegions::FirstEnabled() const {
  for (const auto& region : List)
    if (region->Enabled) return region.get();
  return nullptr;
}

}  // namespace kestrova
