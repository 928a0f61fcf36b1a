// The cube draws each face as one picture (colour, texture and shade made once): a new texture
// must show at once, and a face turned away from the viewer must be darker.
#include "ui/cube_view.h"

#include <gtest/gtest.h>

#include <QImage>

namespace kestrova {
namespace {

QImage Solid(QColor colour) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

QColor Centre(TCubeView& view) {
  const QImage shown = view.grab().toImage();
  return shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

TEST(CubeViewTest, ANewTextureShowsAtOnceAndAFaceTurnedAwayIsDarker) {
  TCubeView view;
  view.resize(265, 185);
  view.SetTexture(Solid(Qt::white));
  EXPECT_EQ(Centre(view), QColor(Qt::white)) << "the front face looks straight at the viewer";

  view.SetTexture(Solid(Qt::red));
  EXPECT_EQ(Centre(view), QColor(Qt::red));

  // Turned by 30 degrees the front face still covers the centre, shaded by 1 - cos 30.
  view.SetTexture(Solid(Qt::white));
  view.SetRotation(0, 30, 0);
  const QColor turned = Centre(view);
  EXPECT_LT(turned.red(), 250);
  EXPECT_GT(turned.red(), 230);
  EXPECT_EQ(turned.red(), turned.blue());

  // Back to rest, the face is as bright as before.
  view.ResetRotation();
  EXPECT_EQ(Centre(view), QColor(Qt::white));
}

}  // namespace
}  // namespace kestrova
