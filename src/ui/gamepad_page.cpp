/*
 * Lays out the GamePad's page: a left column with the button group above the motion group, and the
 * screen region editor beside it.
 */
#include "ui/gamepad_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "controllers/wiiu_gamepad.h"

namespace kestrova {

TGamePadPage::TGamePadPage(const TWiiUGamePad& gamePad, TScreenRegions& regions, TGamePadMotion& motion,
                           QWidget* parent)
    : TMappingPage(parent),
      Regions(new TScreenMappingEditor(regions)),
      MotionGroup(new TMotionGroup(motion, nullptr)) {
  // Widgets added to this layout or its nested column become children of the page and are deleted
  // with it.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 11, 5);
  layout->setSpacing(8);
  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  left->addWidget(CreateGroupBox(GamePadButtons(), gamePad, Close));
  left->addWidget(MotionGroup, 1);
  layout->addLayout(left);
  layout->addWidget(Regions);
  layout->addStretch(1);
}

}  // namespace kestrova
