/*
 * Applies style sheets to the running application and checks both what is accepted and how it
 * looks. One test covers the built-in sheet, one feeds in sheets from a temporary folder that must
 * be refused, and one paints widgets and measures their darkest pixel. The style sheet belongs to
 * the whole application, so the tests share it.
 */
#include "ui/app_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

namespace kestrova {
namespace {

TEST(AppStyleTest, TheBuiltInSheetIsApplied) {
  // The cast checks nothing: a QApplication must already exist when the tests run.
  auto& application = *static_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NO_THROW(ApplyStyle(application));
  EXPECT_TRUE(application.styleSheet().contains("toolbarstyle"));
  EXPECT_EQ(VersionText(), "Version 0.13.0");
}

TEST(AppStyleTest, ASheetWithoutOurPartsIsRefused) {
  auto& application = *static_cast<QApplication*>(QCoreApplication::instance());
  const QString before = application.styleSheet();
  QTemporaryDir dir;
  const struct {
    const char* Sheet;
    const char* Error;
  } cases[] = {
      {"QWidget { color: red; }", "Style was changed, resource 'toolbarstyle' is missing!"},
      {"QWidget[styleLookup=\"toolbarstyle\"] { border: none; }",
       "Style was changed, resource 'listboxitemstyle' is missing!"},
  };
  // The first sheet lacks both parts and the error names toolbarstyle; the second has that one, so
  // the check gets as far as listboxitemstyle.
  for (const auto& c : cases) {
    const QString path = dir.filePath("style.qss");
    QFile file(path);
    // Each round writes the same file name again, so the previous sheet has to be cut away.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.Sheet);
    file.close();
    try {
      ApplyStyle(application, path);
      ADD_FAILURE() << "accepted " << c.Sheet;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
  }
  EXPECT_THROW(ApplyStyle(application, dir.filePath("missing.qss")), std::runtime_error);
  // Neither the refused sheets nor the missing file may have replaced the style in use.
  EXPECT_EQ(application.styleSheet(), before);
}

// The darkest grey a widget draws, its outer frame left out: the text's, where it has text.
int DarkestGrey(QWidget& widget) {
  // Grabbing paints the widget without showing it. At 140 by 24 pixels the loops cover x from 3 to
  // 136 and y from 3 to 20; a picture of 6 pixels or less either way gives 255.
  const QImage image = widget.grab().toImage();
  int darkest = 255;
  for (int y = 3; y < image.height() - 3; ++y)
    for (int x = 3; x < image.width() - 3; ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
  return darkest;
}

TEST(AppStyleTest, GreyedControlsLookGreyed) {
  auto& application = *static_cast<QApplication*>(QCoreApplication::instance());
  const QString before = application.styleSheet();
  ASSERT_NO_THROW(ApplyStyle(application));
  const struct {
    const char* Name;
    std::function<QWidget*()> Make;
  } cases[] = {
      {"number box without arrows",
       [] {
         auto* box = new QDoubleSpinBox;
         box->setButtonSymbols(QAbstractSpinBox::NoButtons);
         box->setValue(88);
         return box;
       }},
      {"number box", [] {
         auto* box = new QDoubleSpinBox;
         box->setValue(88);
         return box;
       }},
      {"line edit", [] { return new QLineEdit("8888"); }},
      {"list", [] {
         auto* box = new QComboBox;
         box->addItem("Homebrew");
         return box;
       }},
      {"check box", [] { return new QCheckBox("Open in the tray"); }},
      {"label", [] { return new QLabel("Pairing code"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<QWidget> widget(c.Make());
    widget->resize(140, 24);
    const int enabled = DarkestGrey(*widget);
    // The same widget is painted twice, so only the enabled state differs between the two values.
    widget->setEnabled(false);
    const int greyed = DarkestGrey(*widget);
    // The limits lie apart: a text at grey 100 would fail both ways, too pale when enabled and too
    // dark when greyed.
    EXPECT_LT(enabled, 80) << "dark text while enabled";
    EXPECT_GT(greyed, 120) << "nothing dark while greyed";
  }
  // Later tests in this process would otherwise run with the sheet applied here.
  application.setStyleSheet(before);
}

}  // namespace
}  // namespace kestrova
