// Where things sit on the pages: each group holds its parts, nothing lies on anything else, and
// what the user reads has the room it needs.

#include <gtest/gtest.h>

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <map>
#include <thread>

#include "window_fixture.h"

namespace kestrova {
namespace {

// The pixel size a rich-text fragment is drawn in (the label's own where the text does not say).
int PixelSize(const QTextCharFormat& format, const QLabel* label) {
  // pixelSize() gives -1 for a font whose size is not set in pixels, so only a positive value is
  // taken. QFontInfo then tells the pixel size really used for the label, even where its font is
  // set in points.
  const int size = format.font().pixelSize();
  return size > 0 ? size : QFontInfo(label->font()).pixelSize();
}

// Takes one label through its successive texts: first start, after a click, closed, and the
// homebrew client before and after a click. The text must fit after each change, because a longer
// sentence can wrap onto more lines than the label has room for.
TEST(WindowLayoutTest, ThePairingCodeIsLargeAndBoldAndItsLabelFitsInsideTheConsolesGroup) {
  TWindowFixture f;
  TForm1& w = f.Window;
  w.show();
  // Geometry is read only after the window is exposed; before that the layouts may not have placed
  // the widgets.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QLabel* label = w.SettingsPage().PairingLabel();
  QGroupBox* group = w.SettingsPage().ConsolesGroup();
  EXPECT_EQ(label->parentWidget(), group);
  // Inside the group with room to its border, and clear of its neighbours.
  EXPECT_TRUE(group->contentsRect().adjusted(8, 4, -8, -4).contains(label->geometry()))
      << "label " << label->geometry().x() << "," << label->geometry().y() << " " << label->width() << "x"
      << label->height();
  // Direct children only: their geometry is in the group's coordinates, as the label's is. A
  // deeper widget's geometry is relative to its own parent and could not be compared here.
  for (QWidget* other : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (other == label) continue;
    EXPECT_FALSE(label->geometry().intersects(other->geometry()))
        << other->objectName().toStdString() << " " << other->property("text").toString().toStdString();
  }
  // QRect::bottom() is the last row inside the rectangle, so a label at y 20 with height 30 ends
  // at 49 and the next widget may begin at 50. Together the two checks fix the order from top to
  // bottom: code, news, list.
  EXPECT_LT(label->geometry().bottom(), w.SettingsPage().PairingNewsLabel()->geometry().top());
  EXPECT_LT(w.SettingsPage().PairingNewsLabel()->geometry().bottom(), w.SettingsPage().ConsoleList()->geometry().top());

  // Kept from the first start, to compare with the code in force after the button is clicked.
  const std::string code = w.Core->PairingGate().Code();
  const auto fits = [&] {
    SCOPED_TRACE(ShownText(label).toStdString());
    // heightForWidth() is the height the wrapped text needs at the label's present width; more
    // than the actual height would cut off the last line.
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
  };
  // Open at a first start, then for five minutes; the code stands out from the sentence.
  for (bool pairClicked : {false, true}) {
    SCOPED_TRACE(pairClicked);
    if (pairClicked) QTest::mouseClick(w.SettingsPage().PairButton(), Qt::LeftButton);
    const QString shown = QString::fromStdString(GroupedCode(w.Core->PairingGate().Code()));
    // Only the start is compared, since the remaining time after "(open " changes. The code is
    // read afresh in each round because the click replaces it.
    ASSERT_TRUE(ShownText(label).startsWith("Pairing code: " + shown + " (open ")) << ShownText(label).toStdString();
    fits();
    QTextDocument document;
    document.setHtml(label->text());
    int codeSize = 0, sentenceSize = 0;
    bool codeBold = false;
    // A block is a paragraph and a fragment is a run of text in one character format. The code is
    // found only if it is a run of its own; were it split or merged with the sentence, codeBold
    // would stay false and the test would fail.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.text().trimmed() == shown) {
          codeSize = PixelSize(fragment.charFormat(), label);
          codeBold = fragment.charFormat().fontWeight() >= QFont::Bold;
        } else if (!fragment.text().trimmed().isEmpty()) {
          sentenceSize = PixelSize(fragment.charFormat(), label);
        }
      }
    EXPECT_TRUE(codeBold);
    // At least one and a half times as large, in whole numbers: beside a 12 px sentence, 18 px
    // passes (180 against 180) and 17 px fails (170).
    EXPECT_GE(codeSize * 10, sentenceSize * 15) << codeSize << " px against " << sentenceSize << " px";
  }
  EXPECT_NE(w.Core->PairingGate().Code(), code);
  // Closed, and the homebrew client's texts.
  std::thread([&] { w.Core->PairingGate().TryCode("192.0.2.9", w.Core->PairingGate().Code(), "192.0.2.9 (Wii U)"); }).join();
  // The code was used up on another thread, so the label need not have changed yet. qWaitFor keeps
  // the event loop running until it does, for at most five seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ShownText(label).startsWith("Pairing is closed."); }, 5000));
  fits();
  w.SettingsPage().SetClientType(TClientType::Homebrew);
  ASSERT_TRUE(ShownText(label).startsWith("Click ")) << ShownText(label).toStdString();
  fits();
  QTest::mouseClick(w.SettingsPage().PairButton(), Qt::LeftButton);
  ASSERT_TRUE(ShownText(label).startsWith("Pairing is open for ")) << ShownText(label).toStdString();
  fits();
}

struct TMappingPage {
  // Goes into the failure trace, to tell which page a failed check belongs to.
  const char* Name;
  // Not owned; the page belongs to the window and must not be used after it.
  QWidget* Page;
};

std::vector<TMappingPage> MappingPages(TForm1& w) {
  // The tabbed pages are represented by their first tab; the other tabs are not measured.
  return {{"Wii U GamePad", &w.GamePadPage()},
          {"Wii Remote", w.WiiRemotePages().Tabs()->widget(0)},
          {"Wii U Pro Controller", w.ProControllerPages().Tabs()->widget(0)},
          {"GameCube Controller", w.GameCubePages().Tabs()->widget(0)}};
}

TEST(WindowLayoutTest, TheRowsOfEachMappingColumnAreEvenlySpacedInsideTheirGroup) {
  TWindowFixture f;
  TForm1& w = f.Window;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Selects each row once so that every page gets shown and its layout places the widgets before
  // they are measured.
  for (int row = 0; row < w.SideMenu().List()->count(); ++row) w.SideMenu().List()->setCurrentRow(row);
  for (const TMappingPage& page : MappingPages(w)) {
    SCOPED_TRACE(page.Name);
    int columns = 0;
    for (QGroupBox* group : page.Page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
      SCOPED_TRACE(group->title().toStdString());
      // The key is the exact left edge, so a button one pixel out of line starts a column of its
      // own and, if alone there, fails the size check below.
      std::map<int, std::vector<int>> tops;  // per column (the buttons' left edge)
      for (TMappingButton* button : group->findChildren<TMappingButton*>(Qt::FindDirectChildrenOnly)) {
        tops[button->x()].push_back(button->y());
        EXPECT_TRUE(group->contentsRect().contains(button->geometry())) << button->objectName().toStdString();
      }
      // A group without mapping buttons has no rows to compare.
      if (tops.empty()) continue;
      EXPECT_TRUE(page.Page->rect().contains(group->geometry()))
          << "the group ends at " << group->geometry().bottom() << ", the page at " << page.Page->rect().bottom();
      for (auto& [x, column] : tops) {
        ++columns;
        // findChildren() does not return the buttons by position, so the tops are sorted before
        // their distances are taken.
        std::sort(column.begin(), column.end());
        // Must stop here on a single button, since the next line reads the second entry.
        ASSERT_GE(column.size(), 2u) << x;
        // The first distance sets the measure for the rest: tops of 30, 62 and 94 give a step of
        // 32, and a fourth button at 127 would fail with 33.
        const int step = column[1] - column[0];
        EXPECT_GE(step, MappingButtonHeight + 4) << x;
        for (size_t i = 1; i < column.size(); ++i)
          EXPECT_EQ(column[i] - column[i - 1], step) << "column " << x << ", row " << i;
      }
    }
    // Without this a page on which no button is found would pass with nothing checked.
    EXPECT_GT(columns, 0);
  }
}

TEST(WindowLayoutTest, TheGamePadPageShowsSevenRegionsAndItsGroupsSideBySide) {
  TWindowFixture f;
  TForm1& w = f.Window;
  w.show();
  w.SideMenu().List()->setCurrentRow(1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  TScreenMappingEditor& editor = w.GamePadPage().ScreenMapping();
  // Nine regions are more than the list may show at once, which the upper limit below relies on.
  for (int i = 0; i < 9; ++i) QTest::mouseClick(editor.SpeedButtonAdd, Qt::LeftButton);
  QListWidget* list = editor.ListBoxRectangle;
  // The hint is negative for a row that does not exist, and the height limits below would then
  // mean nothing.
  ASSERT_GT(list->sizeHintForRow(0), 0);
  // With rows of 20 px the viewport must be 140 to 179 px high: seven whole rows, but not nine.
  EXPECT_GE(list->viewport()->height(), 7 * list->sizeHintForRow(0));
  EXPECT_LT(list->viewport()->height(), 9 * list->sizeHintForRow(0)) << "the list scrolls";

  QWidget* page = &w.GamePadPage();
  const auto groups = page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
  EXPECT_EQ(groups.size(), 3);
  for (QGroupBox* group : groups) {
    SCOPED_TRACE(group->title().toStdString());
    EXPECT_TRUE(page->rect().contains(group->geometry()));
    for (QGroupBox* other : groups) {
      if (other != group) {
        EXPECT_FALSE(group->geometry().intersects(other->geometry())) << other->title().toStdString();
      }
    }
    for (QWidget* part : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      EXPECT_TRUE(group->contentsRect().contains(part->geometry())) << part->objectName().toStdString();
  }
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// What the user sees of a widget's direct parts: each lies inside the room given and on no other.
void ExpectApartAndInside(QWidget* holder, const QRect& room) {
  std::vector<QWidget*> parts;
  // Hidden parts are left out, as they may share a place with a visible one without the user
  // seeing it.
  for (QWidget* part : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (part->isVisible()) parts.push_back(part);
  for (size_t i = 0; i < parts.size(); ++i) {
    const QRect at = parts[i]->geometry();
    // room has to be in the holder's own coordinates, because a child's geometry is given in
    // those.
    EXPECT_TRUE(room.contains(at)) << parts[i]->objectName().toStdString() << " at " << at.x() << "," << at.y() << " "
                                   << at.width() << "x" << at.height();
    // Starting at i + 1 compares each pair once and no part with itself; four parts make six
    // comparisons.
    for (size_t j = i + 1; j < parts.size(); ++j)
      EXPECT_FALSE(at.intersects(parts[j]->geometry()))
          << parts[i]->objectName().toStdString() << " and " << parts[j]->objectName().toStdString();
  }
}

// The layouts keep every page as tidy as the hand-placed one was: the groups on their page, and the
// parts of each group inside its frame, none on another.
TEST(WindowLayoutTest, NoPartOfAPageLiesOnAnotherAndEachStaysInsideWhatHoldsIt) {
  TWindowFixture f(true);  // the lamp and "Debug Info" too
  TForm1& w = f.Window;
  ShowEveryPage(w);
  std::vector<TMappingPage> pages = MappingPages(w);
  pages.insert(pages.begin(), {"Settings", &w.SettingsPage()});
  for (const TMappingPage& page : pages) {
    SCOPED_TRACE(page.Name);
    ExpectApartAndInside(page.Page, page.Page->rect());
    const auto groups = page.Page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    EXPECT_FALSE(groups.isEmpty());
    for (QGroupBox* group : groups) {
      SCOPED_TRACE(group->title().toStdString());
      // contentsRect() leaves out the frame and the title, so a part that touches either fails
      // although it is still within the group's outer rectangle.
      ExpectApartAndInside(group, group->contentsRect());
    }
  }
}

}  // namespace
}  // namespace kestrova
