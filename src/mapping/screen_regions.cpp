/*
 * Keeps the list of touch regions, gives each one a button control and a binding, and decides
 * whether a point lies inside a rectangle. A change takes the pass lock first, updates list,
 * controller and bindings together, and calls Changed while still holding it. Edits compare before
 * they write, so an equal value notifies nobody. The bindings must outlive this object, whose
 * destructor still unbinds through them.
 */
#include "mapping/screen_regions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "text/utf8.h"

namespace kestrova {

namespace {
// The tolerance scales with the larger magnitude: against an edge of 100 it is 0.000125, so
// 99.9999 reaches it and 99.9998 does not.
bool ReachesEdge(float value, float edge) {
  if (value >= edge) return true;
  float tolerance = std::max(std::fabs(value), std::fabs(edge)) * 1.25e-6f;
  // Two zeros have returned above, so this is met only when the product underflows for tiny
  // values.
  if (tolerance == 0) tolerance = 6.25e-37f;
  return edge - value <= tolerance;
}
}  // namespace

bool RectContains(const TRegionRect& rect, float x, float y) {
  return x < rect.Right && y < rect.Bottom && ReachesEdge(x, rect.Left) && ReachesEdge(y, rect.Top);
}

bool IsValidCaption(std::string_view text) {
  // Must come first: counting lead bytes gives characters only in well-formed text. A two-byte
  // letter such as C3 A9 counts once.
  if (!IsValidUtf8(text)) return false;
  size_t characters = 0;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
    if ((c & 0xC0) != 0x80) ++characters;  // a byte that starts a character
  }
  return characters <= MaxCaptionLength;
}

std::string CaptionProblem(std::string_view text) {
  if (IsValidCaption(text)) return {};
  if (!IsValidUtf8(text)) return "is not UTF-8 text";
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
    return "has a line break or another control character";
  // The other two causes are ruled out by now, which leaves only the length.
  return "is longer than " + std::to_string(MaxCaptionLength) + " characters";
}

std::string CaptionRule() {
  return "a caption is one line of at most " + std::to_string(MaxCaptionLength) + " characters";
}

const std::string& ShownCaption(const TScreenRegion& region) {
  return region.Caption.empty() ? region.Name : region.Caption;
}

TScreenRegions::~TScreenRegions() {
  // Controller is a member and still owns the controls here; unbinding now leaves no binding
  // pointing at a destroyed one.
  for (const auto& region : List) Bindings.UnbindControl(region->Control);
}

TScreenRegion& TScreenRegions::AddRegion(AssignmentCode code, const std::string& name, TRegionRect rect,
                                         bool enabled, const std::string& caption) {
  const auto hold = HoldPasses(Passes);
  auto control = std::make_unique<TGameControlButton>();
  control->Kind = RegionKind;
  // Counted before the name is made and never taken back: after three regions and one removal, the
  // next unnamed one is "Region 4".
  ++Counter;
  auto region = std::make_unique<TScreenRegion>();
  region->Control = static_cast<TGameControlButton*>(Controller.AddControl(std::move(control)));
  region->Enabled = enabled;
  region->Rect = rect;
  region->Name = name.empty() ? "Region " + std::to_string(Counter) : name;
  region->Caption = caption;
  Bindings.BindControl(region->Control, code);
  List.push_back(std::move(region));
  Changed();
  return *List.back();
}

void TScreenRegions::RemoveRegion(const TScreenRegion* region) {
  const auto hold = HoldPasses(Passes);
  auto it = std::find_if(List.begin(), List.end(), [region](const auto& r) { return r.get() == region; });
  if (it == List.end()) return;
  // Copied out because erasing destroys the region that holds it. The control goes last, once
  // neither a binding nor a region refers to it.
  TGameControlButton* control = (*it)->Control;
  Bindings.UnbindControl(control);
  List.erase(it);
  Controller.RemoveControl(control);
  Changed();
}

void TScreenRegions::RemoveAll() {
  // RemoveRegion takes its own hold inside this one, which keeps a pass from running between two
  // removals.
  const auto hold = HoldPasses(Passes);
  while (!List.empty()) RemoveRegion(List.front().get());
}

TScreenRegion* TScreenRegions::FindByControl(const TGameControl* control) const {
  for (const auto& region : List)
    if (region->Control == control) return region.get();
  return nullptr;
}

void TScreenRegions::SetName(TScreenRegion& region, const std::string& name) {
  const auto hold = HoldPasses(Passes);
  if (region.Name == name) return;
  region.Name = name;
  Changed();
}

void TScreenRegions::SetCaption(TScreenRegion& region, const std::string& caption) {
  const auto hold = HoldPasses(Passes);
  // An unchanged caption returns before the check, so it cannot throw.
  if (region.Caption == caption) return;
  // The console shows it in a box of one short line, and the settings file keeps it as it is.
  if (const std::string problem = CaptionProblem(caption); !problem.empty())
    throw std::runtime_error("The caption of \"" + region.Name + "\" " + problem + "; " + CaptionRule() + ".");
  region.Caption = caption;
  Changed();
}

void TScreenRegions::SetRect(TScreenRegion& region, const TRegionRect& rect) {
  const auto hold = HoldPasses(Passes);
  const TRegionRect& was = region.Rect;
  if (was.Left == rect.Left && was.Top == rect.Top && was.Right == rect.Right && was.Bottom == rect.Bottom) return;
  region.Rect = rect;
  Changed();
}

void TScreenRegions::SetEnabled(TScreenRegion& region, bool enabled) {
  const auto hold = HoldPasses(Passes);
  if (region.Enabled == enabled) return;
  region.Enabled = enabled;
  Changed();
}

TScreenRegion* TScreenRegions::FirstEnabled() const {
  for (const auto& region : List)
    if (region->Enabled) return region.get();
  return nullptr;
}

}  // namespace kestrova
