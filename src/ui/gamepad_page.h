#pragma once
// The Wii U GamePad page: the button mapping with the Motion group below it, and the screen
// regions beside them, taking the page's height so that the region list shows several regions.

#include "ui/mapping_page.h"
#include "ui/motion_group.h"
#include "ui/screen_mapping_editor.h"

namespace kestrova {

class TWiiUGamePad;

class TGamePadPage : public TMappingPage {
  Q_OBJECT
 public:
  TGamePadPage(const TWiiUGamePad& gamePad, TScreenRegions& regions, TGamePadMotion& motion, QWidget* parent = nullptr);

  TScreenMappingEditor& ScreenMapping() const { return *Regions; }
  TMotionGroup& Motion() const { return *MotionGroup; }

 private:
  // Closer rows than the other pages', so that the Motion group fits below them.
  static constexpr TGroupSpacing Close{8, 25, 9, 34, 6};

  TScreenMappingEditor* Regions;
  TMotionGroup* MotionGroup;
};

}  // namespace kestrova
