#pragma once
// Screen regions: rectangles on the GamePad touch screen that act as further buttons. Each region
// is a button control (Kind RegionKind, mask 0) owned by a virtual controller and bound like any
// mapped control. Rectangles are in preview units: the 854 x 480 screen at half size (427 x 240).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controllers/virtual_controller.h"
#include "mapping/control_bindings.h"
#include "mapping/pass_lock.h"

namespace kestrova {

struct TRegionRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Whether (x, y) lies in the rectangle: the left and top edges belong to it (with a relative
// tolerance of 1.25e-6 so a touch computed onto the edge counts), the right and bottom ones do not.
bool RectContains(const TRegionRect& rect, float x, float y);

struct TScreenRegion {
  TGameControlButton* Control = nullptr;  // owned by TScreenRegions::Controller
  std::string Name;
  // What the console's input page writes in the region's box; empty: the name.
  std::string Caption;
  // The region as the user sees it; a window that edits it (dragging the frame) writes it back
  // here, so the touch test and saving always use what is shown.
  TRegionRect Rect;
  // An unchecked region is hidden and never fires.
  bool Enabled = true;
};

// A caption is one line short enough for a box on the GamePad's screen.
inline constexpr size_t MaxCaptionLength = 40;  // characters
// Valid UTF-8 of at most MaxCaptionLength characters without control characters (no line breaks).
bool IsValidCaption(std::string_view text);
// Why text cannot be a caption, to follow "the caption": "is longer than 40 characters"; empty
// when it can be one.
std::string CaptionProblem(std::string_view text);
// What a caption is, for a message that refuses one: "a caption is one line of at most 40
// characters".
std::string CaptionRule();
// The text the console shows for the region: its caption, else its name.
const std::string& ShownCaption(const TScreenRegion& region);

// Preview size in preview units, and the factor from GamePad pixels to preview units.
inline constexpr float PreviewWidth = 427.0f;
inline constexpr float PreviewHeight = 240.0f;
inline constexpr float PixelsToPreview = 0.5f;

class TScreenRegions {
 public:
  explicit TScreenRegions(TControlBindings& bindings) : Bindings(bindings) {}
  ~TScreenRegions();
  TScreenRegions(const TScreenRegions&) = delete;
  TScreenRegions& operator=(const TScreenRegions&) = delete;

  // Creates a region at the end of the list and binds its control with code. An empty name gets
  // "Region N", N the region counter after this region was counted.
  TScreenRegion& AddRegion(AssignmentCode code, const std::string& name, TRegionRect rect, bool enabled,
                           const std::string& caption = {});
  // Unbinds and deletes the region; null or a region of another list is ignored.
  void RemoveRegion(const TScreenRegion* region);
  // Removes every region, first to last (what loading a settings file does first).
  void RemoveAll();

  const std::vector<std::unique_ptr<TScreenRegion>>& Regions() const { return List; }
  size_t size() const { return List.size(); }
  TScreenRegion* operator[](size_t index) const { return List[index].get(); }
  TScreenRegion* FindByControl(const TGameControl* control) const;
  // The first enabled region, or null (the one the window selects after a load or a removal).
  TScreenRegion* FirstEnabled() const;

  // Counts every region ever created, added or loaded; never goes down.
  uint32_t RegionCounter() const { return Counter; }

  // Edits of one region of this list; each tells OnChanged when it changes what was there.
  void SetName(TScreenRegion& region, const std::string& name);
  // Throws, with what is wrong and the region's name, for a caption IsValidCaption refuses; the
  // region keeps the one it had.
  void SetCaption(TScreenRegion& region, const std::string& caption);
  void SetRect(TScreenRegion& region, const TRegionRect& rect);
  void SetEnabled(TScreenRegion& region, bool enabled);

  // Called on the owner's thread after every change made through this list: a region added or
  // removed, or one of the edits above. Whoever shows the regions elsewhere (the console's page)
  // learns of changes here.
  std::function<void()> OnChanged;
  // Taken by every change above: the passes read the regions on another thread.
  void SetPassLock(TPassLock* lock) { Passes = lock; }

  TVirtualController Controller;

 private:
  void Changed() const {
    if (OnChanged) OnChanged();
  }

  TControlBindings& Bindings;
  TPassLock* Passes = nullptr;
  std::vector<std::unique_ptr<TScreenRegion>> List;
  uint32_t Counter = 0;
};

}  // namespace kestrova
