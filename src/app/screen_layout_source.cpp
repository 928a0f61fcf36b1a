#include "app/screen_layout_source.h"

#include "settings/profiles.h"

namespace kestrova {

TScreenLayoutSource::TScreenLayoutSource(TScreenRegions& regions) : Regions(regions), Profile(TProfiles::DefaultName) {
  Refresh();
  Regions.OnChanged = [this] { Refresh(); };
}

TScreenLayoutSource::~TScreenLayoutSource() { Regions.OnChanged = nullptr; }

void TScreenLayoutSource::Refresh() {
  auto next = std::make_shared<TScreenLayoutSnapshot>();
  next->Profile = Profile;
  // The regions hold preview units, half the GamePad's pixels.
  constexpr float toPixels = 1.0f / PixelsToPreview;
  for (const auto& region : Regions.Regions()) {
    if (!region->Enabled) continue;
    const TRegionRect& r = region->Rect;
    next->Boxes.push_back({ShownCaption(*region), r.Left * toPixels, r.Top * toPixels, r.Right * toPixels,
                           r.Bottom * toPixels});
  }
  std::lock_guard<std::mutex> lock(Lock);
  if (Current && Current->Profile == next->Profile && Current->Boxes == next->Boxes) return;
  next->Version = CurrentVersion.load(std::memory_order_relaxed) + 1;
  Current = std::move(next);
  // After the swap: a reader that sees the new version gets a snapshot at least that new.
  CurrentVersion.store(Current->Version, std::memory_order_release);
}

void TScreenLayoutSource::SetProfile(const std::string& name) {
  Profile = name;
  Refresh();
}

std::shared_ptr<const TScreenLayoutSnapshot> TScreenLayoutSource::Snapshot() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Current;
}

}  // namespace kestrova
