// The highlight of a held control is drawn from pictures of the button's two looks: what the
// window shows must be what the style paints (inverted while held), and a change must repaint the
// button alone, not the group box behind it.
#include "ui/mapping_button.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include "window_fixture.h"

namespace kestrova {
namespace {

class TPaintCount : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

struct TGamePadPage : TWindowFixture {
  TGamePadPage() {
    Window.show();
    Window.SideMenu().List()->setCurrentRow(1);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
    QTest::qWait(20);
    Button = Window.ButtonOf(Control(*Window.Controllers().GamePad, "A"));
  }
  // What the window shows at the button's place: its backing store, as the screen gets it.
  QImage Shown() {
    QApplication::processEvents();
    const QPoint at = Button->mapTo(&Window, QPoint());
    return Window.screen()
        ->grabWindow(Window.winId(), at.x(), at.y(), Button->width(), Button->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  static QImage Inverted(QImage image) {
    image.invertPixels();
    return image;
  }
  TMappingButton* Button = nullptr;
};

TEST(MappingButtonTest, AHighlightShowsTheInvertedLookAndRepaintsTheButtonAlone) {
  TGamePadPage f;
  const QImage plain = f.Shown();
  ASSERT_FALSE(plain.isNull());
  // The first highlight takes the pictures; the ones after it count here.
  f.Button->SetHeld(true);
  f.Button->SetHeld(false);
  QTest::qWait(20);
  ASSERT_EQ(f.Shown(), plain);

  TPaintCount group, button;
  f.Button->parentWidget()->installEventFilter(&group);
  f.Button->installEventFilter(&button);
  for (int i = 0; i < 3; ++i) {
    f.Button->SetHeld(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.Paints == 2 * i + 1; }, 5000));
    EXPECT_EQ(f.Shown(), f.Inverted(plain));
    f.Button->SetHeld(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.Paints == 2 * i + 2; }, 5000));
    EXPECT_EQ(f.Shown(), plain);
  }
  EXPECT_EQ(group.Paints, 0);
}

TEST(MappingButtonTest, ACaptionChangedWhileHeldIsShownInvertedAndThenPlain) {
  TGamePadPage f;
  const QString caption = f.Button->text();
  // The style's own look of the new caption, as a button that was never held shows it.
  f.Button->setText(QStringLiteral("Space"));
  QTest::qWait(20);
  const QImage plainSpace = f.Shown();
  f.Button->setText(caption);
  QTest::qWait(20);
  const QImage plain = f.Shown();
  ASSERT_NE(plain, plainSpace);

  f.Button->SetHeld(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.Shown() == f.Inverted(plain); }, 5000));
  f.Button->setText(QStringLiteral("Space"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Shown() == f.Inverted(plainSpace); }, 5000));
  f.Button->SetHeld(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Shown() == plainSpace; }, 5000));

  // Pictures dropped, the style paints the button again, the same.
  f.Button->ForgetLooks();
  f.Button->update();
  QTest::qWait(20);
  EXPECT_EQ(f.Shown(), plainSpace);
}

}  // namespace
}  // namespace kestrova
