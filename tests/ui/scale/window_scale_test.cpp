// The window on a 1366 x 768 laptop screen at the scale QT_SCALE_FACTOR gives it (1, 1.25 or 1.5,
// as Windows and the desktops offer them): with its frame it fits the screen, and every part of
// every page scrolls into view at its full size.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "offscreen_screen.h"
#include "ui/app_style.h"
#include "window_fixture.h"

namespace kestrova {
namespace {

double Scale() { return qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble(); }

// A title bar and borders as Windows draws them, in the window's own units.
const QMargins UsualFrame(8, 31, 8, 8);

QScrollArea* ShownScrollArea(TForm1& window) {
  for (QScrollArea* area : window.findChildren<QScrollArea*>())
    if (area->isVisible() && area->widget() == window.CurrentPage()) return area;
  return nullptr;
}

// What the user works with (not the scroll bars, which come and go with the window's size, nor
// the parts of a spin box or a tab bar).
bool UserPart(QWidget* widget) {
  if (qobject_cast<QScrollBar*>(widget) || qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
      qobject_cast<QTabBar*>(widget->parentWidget()))
    return false;
  return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
         qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
         qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
         qobject_cast<QPlainTextEdit*>(widget);
}

// Calls check on each page and tab as the user can choose them.
template <class TCheck>
void OnEveryPage(TForm1& window, TCheck check) {
  QListWidget* menu = window.SideMenu().List();
  for (int row = 0; row < menu->count(); ++row) {
    menu->setCurrentRow(row);
    QCoreApplication::processEvents();
    const auto tabs = window.CurrentPage()->findChildren<QTabWidget*>();
    for (int tab = 0; tab < (tabs.isEmpty() ? 1 : tabs.front()->count()); ++tab) {
      if (!tabs.isEmpty()) tabs.front()->setCurrentIndex(tab);
      QCoreApplication::processEvents();
      SCOPED_TRACE(menu->item(row)->text().toStdString() + " " + std::to_string(tab + 1));
      check();
    }
  }
}

TEST(WindowScaleTest, WithAUsualFrameTheWindowFitsTheScreen) {
  TWindowFixture f;
  TForm1& w = f.Window;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QScreen* screen = w.screen();
  const double ratio = screen->devicePixelRatio();
  ASSERT_DOUBLE_EQ(ratio, Scale());
  // The laptop's own pixels, but for rounding.
  const QSizeF screenPixels = QSizeF(screen->geometry().size()) * ratio;
  ASSERT_NEAR(screenPixels.width(), 1366, 1);
  ASSERT_NEAR(screenPixels.height(), 768, 1);

  // The frame's top left where the window put it, and as large as a usual frame makes it.
  const QRect outer(w.frameGeometry().topLeft(), w.size().grownBy(UsualFrame));
  EXPECT_TRUE(screen->availableGeometry().contains(outer))
      << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
  const QSize pixels = (QSizeF(outer.size()) * ratio).toSize();
  EXPECT_LE(pixels.width(), 1366);
  EXPECT_LE(pixels.height(), 768);
  // A fixed size, as designed: at 100 % the designed one.
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  if (Scale() == 1) EXPECT_EQ(w.size(), QSize(1150, 566));
  // The side menu's items all show, on the settings page and beside a mapping page, where the
  // layer chooser takes room of the panel too, at its full size.
  QListWidget* menu = w.SideMenu().List();
  for (int page : {0, 1}) {
    menu->setCurrentRow(page);
    QCoreApplication::processEvents();
    SCOPED_TRACE(menu->currentItem()->text().toStdString());
    ASSERT_EQ(w.LayerChooser().isVisible(), page == 1);
    for (int row = 0; row < menu->count(); ++row)
      EXPECT_TRUE(menu->viewport()->rect().contains(menu->visualItemRect(menu->item(row)))) << row;
    for (int layer = 0; page == 1 && layer < TLayerChooser::Layers; ++layer) {
      const QPushButton* button = w.LayerChooser().Button(layer);
      EXPECT_GE(button->width(), button->minimumSizeHint().width()) << layer;
      EXPECT_GE(button->height(), button->minimumSizeHint().height()) << layer;
    }
  }
}

TEST(WindowScaleTest, EveryPartOfEveryPageScrollsIntoViewAtItsFullSize) {
  TWindowFixture f(true);
  TForm1& w = f.Window;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  bool scrolled = false;
  OnEveryPage(w, [&] {
    QScrollArea* area = ShownScrollArea(w);
    ASSERT_NE(area, nullptr);
    const bool scrolls = area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible();
    // At 100 % every page fits as it is.
    if (Scale() == 1) EXPECT_FALSE(scrolls);
    scrolled = scrolled || scrolls;
    int parts = 0;
    for (QWidget* part : area->widget()->findChildren<QWidget*>()) {
      if (!part->isVisible() || !UserPart(part)) continue;
      ++parts;
      SCOPED_TRACE(part->objectName().toStdString() + " " + part->metaObject()->className());
      // Not squeezed below what it needs (its own minimum where it has one).
      const QSize needs(part->minimumWidth() > 0 ? part->minimumWidth() : part->minimumSizeHint().width(),
                        part->minimumHeight() > 0 ? part->minimumHeight() : part->minimumSizeHint().height());
      EXPECT_GE(part->width(), needs.width());
      EXPECT_GE(part->height(), needs.height());
      if (auto* button = qobject_cast<TMappingButton*>(part)) EXPECT_EQ(button->size(), QSize(95, 22));
      // Scrolled so that all of it shows (the scroll area's own call would show a text field's cursor only).
      const QRect inPage(part->mapTo(area->widget(), QPoint(0, 0)), part->size());
      area->ensureVisible(inPage.center().x(), inPage.center().y(), part->width() / 2 + 1, part->height() / 2 + 1);
      const QRect shown(part->mapTo(area->viewport(), QPoint(0, 0)), part->size());
      if (part->width() <= area->viewport()->width() && part->height() <= area->viewport()->height())
        EXPECT_TRUE(area->viewport()->rect().contains(shown))
            << shown.x() << "," << shown.y() << " in " << area->viewport()->width() << "x"
            << area->viewport()->height();
    }
    EXPECT_GT(parts, 5);
  });
  // Larger than 100 %, the laptop is too small for some pages: they scroll.
  EXPECT_EQ(scrolled, Scale() > 1);
}

}  // namespace
}  // namespace kestrova

int main(int argc, char** argv) {
  UseOffscreenScreen("laptop");
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  kestrova::ApplyStyle(application);
  return RUN_ALL_TESTS();
}
