#pragma once
// The screen layout the console's input page draws, made from the screen regions: the web module
// reads it on connection threads while the window edits the regions on the main thread, so each
// change builds a new snapshot there and swaps it in; readers share the one they got.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "mapping/screen_regions.h"
#include "web/screen_layout.h"

namespace kestrova {

class TScreenLayoutSource : public IScreenLayout {
 public:
  // Follows regions through its OnChanged (which it takes over) until destroyed; regions must
  // outlive it.
  explicit TScreenLayoutSource(TScreenRegions& regions);
  ~TScreenLayoutSource() override;
  TScreenLayoutSource(const TScreenLayoutSource&) = delete;
  TScreenLayoutSource& operator=(const TScreenLayoutSource&) = delete;

  // Main thread: makes the snapshot anew from the regions; the version goes up only when what
  // the page shows changed (a disabled region's edits, for one, change nothing there).
  void Refresh();
  // Main thread: the name of the profile whose regions these are (TProfiles::DefaultName until a
  // face that switches profiles says otherwise).
  void SetProfile(const std::string& name);

  uint64_t Version() const override { return CurrentVersion.load(std::memory_order_acquire); }
  std::shared_ptr<const TScreenLayoutSnapshot> Snapshot() const override;

 private:
  TScreenRegions& Regions;
  std::string Profile;
  mutable std::mutex Lock;
  std::shared_ptr<const TScreenLayoutSnapshot> Current;
  std::atomic<uint64_t> CurrentVersion{0};
};

}  // namespace kestrova
