// The status lamp and the touch mark paint a picture of their circle, made again when the colour
// or the size changes.
#include <gtest/gtest.h>

#include <QImage>

#include "ui/side_menu.h"

namespace kestrova {
namespace {

QImage Painted(QColor colour, QSize size) {
  TCircle circle(colour);
  circle.resize(size);
  return circle.grab().toImage();
}

TEST(CircleTest, ACircleShowsItsNewColourAndSizeAsAFreshOneDoes) {
  const QColor grey(0xC0, 0xC0, 0xC0), green = QColor::fromRgba(0xFF008000);
  TCircle circle(grey);
  circle.resize(20, 20);
  const QImage first = circle.grab().toImage();
  EXPECT_EQ(first, Painted(grey, {20, 20}));

  circle.SetColour(green);
  const QImage recoloured = circle.grab().toImage();
  EXPECT_NE(recoloured, first);
  EXPECT_EQ(recoloured, Painted(green, {20, 20}));

  circle.resize(5, 5);
  EXPECT_EQ(circle.grab().toImage(), Painted(green, {5, 5}));
}

}  // namespace
}  // namespace kestrova
