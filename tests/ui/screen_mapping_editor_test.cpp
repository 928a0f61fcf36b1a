#include "ui/screen_mapping_editor.h"

#include <gtest/gtest.h>

#include <QTest>

#include "window_fixture.h"

namespace kestrova {
namespace {

struct TEditorFixture : TWindowFixture {
  TEditorFixture() : Editor(*Window.ScreenMapping) {
    Window.show();
    Window.SideMenu->List()->setCurrentRow(1);
  }
  void Add() { QTest::mouseClick(Editor.SpeedButtonAdd, Qt::LeftButton); }
  void Remove() { QTest::mouseClick(Editor.SpeedButtonRemove, Qt::LeftButton); }
  TListBoxWithRect* Entry(int i) { return Editor.Entries()[static_cast<size_t>(i)]; }
  QStringList Names() {
    QStringList names;
    for (TListBoxWithRect* e : Editor.Entries()) names << e->NameField->text();
    return names;
  }
  TScreenMappingEditor& Editor;
};

TEST(ScreenMappingEditorTest, NewRegionsAreNamedByTheCounter) {
  TEditorFixture f;
  f.Add();
  f.Add();
  f.Add();
  EXPECT_EQ(f.Names(), QStringList({"Region 1", "Region 2", "Region 3"}));
  EXPECT_EQ(f.Entry(2)->Shape->objectName(), "Rect3");
  // A new region: 50 x 50 at the top left, enabled, no code, not selected.
  TListBoxWithRect* e = f.Entry(0);
  EXPECT_EQ(e->Shape->geometry(), QRect(0, 0, 50, 50));
  EXPECT_TRUE(e->IsChecked());
  EXPECT_EQ(f.CodeOf(e->Region.Control), 0u);
  EXPECT_EQ(e->Button->text(), "");
  EXPECT_EQ(f.Window.ButtonOf(e->Region.Control), e->Button);
  EXPECT_TRUE(f.Editor.SelectionRectangle->isHidden());
  EXPECT_EQ(f.Editor.ListBoxRectangle->currentItem(), nullptr);

  f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(1)->Item);
  f.Remove();
  f.Add();
  EXPECT_EQ(f.Names(), QStringList({"Region 1", "Region 3", "Region 4"}));
  EXPECT_EQ(f.Window.Regions.size(), 3u);
}

TEST(ScreenMappingEditorTest, NameFieldAndButtonEditTheModel) {
  TEditorFixture f;
  f.Add();
  TListBoxWithRect* e = f.Entry(0);
  e->NameField->setText("Jump");
  EXPECT_EQ(e->Region.Name, "Jump");
  QTest::mouseClick(e->Button, Qt::LeftButton);
  EXPECT_EQ(e->Button->text(), "[Waiting]");
  QTest::keyClick(&f.Window, Qt::Key_Space);
  EXPECT_EQ(f.CodeOf(e->Region.Control), 0x00390000u);
  EXPECT_EQ(e->Button->text(), "Space");
}

TEST(ScreenMappingEditorTest, UncheckedRegionHidesShapeAndFrame) {
  TEditorFixture f;
  f.Add();
  f.Add();
  f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(0)->Item);
  EXPECT_FALSE(f.Editor.SelectionRectangle->isHidden());
  EXPECT_EQ(f.Editor.EditedEntry(), f.Entry(0));
  // Unchecking the other region moves the frame onto it and hides both.
  f.Entry(1)->CheckBox->click();
  EXPECT_FALSE(f.Entry(1)->Region.Enabled);
  EXPECT_TRUE(f.Entry(1)->Shape->isHidden());
  EXPECT_TRUE(f.Editor.SelectionRectangle->isHidden());
  EXPECT_EQ(f.Editor.EditedEntry(), f.Entry(1));
  EXPECT_FALSE(f.Entry(0)->Shape->isHidden());
  EXPECT_EQ(f.Entry(0)->Shape->parentWidget(), f.Editor.LayoutScreenBottomLayer);
  f.Entry(1)->CheckBox->click();
  EXPECT_TRUE(f.Entry(1)->Region.Enabled);
  EXPECT_FALSE(f.Editor.SelectionRectangle->isHidden());
}

TEST(ScreenMappingEditorTest, DraggedFrameIsKeptWhenAnotherRegionIsSelected) {
  TEditorFixture f;
  f.Add();
  f.Add();
  TListBoxWithRect* first = f.Entry(0);
  // Clicking a shape on the preview selects its region.
  QTest::mouseClick(first->Shape, Qt::LeftButton, {}, QPoint(25, 25));
  // Both shapes lie at the same place; the top one is the second region's.
  TListBoxWithRect* selected = f.Editor.EditedEntry();
  ASSERT_NE(selected, nullptr);
  TSelectionFrame* frame = f.Editor.SelectionRectangle;
  QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(25, 25));
  QTest::mouseMove(frame, QPoint(125, 65));
  QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(125, 65));
  EXPECT_EQ(frame->geometry(), QRect(100, 40, 50, 50));
  EXPECT_FLOAT_EQ(selected->Region.Rect.Left, 100);
  EXPECT_FLOAT_EQ(selected->Region.Rect.Bottom, 90);
  // A handle resizes: the bottom-right corner.
  QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(48, 48));
  QTest::mouseMove(frame, QPoint(58, 68));
  QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(58, 68));
  EXPECT_EQ(frame->geometry(), QRect(100, 40, 60, 70));

  TListBoxWithRect* other = selected == first ? f.Entry(1) : first;
  f.Editor.ListBoxRectangle->setCurrentItem(other->Item);
  EXPECT_EQ(selected->Shape->parentWidget(), f.Editor.LayoutScreenBottomLayer);
  EXPECT_EQ(selected->Shape->geometry(), QRect(100, 40, 60, 70));
  EXPECT_FLOAT_EQ(selected->Region.Rect.Right, 160);
  EXPECT_EQ(frame->geometry(), QRect(0, 0, 50, 50));
}

TEST(ScreenMappingEditorTest, RemovingMovesTheFrameToTheFirstCheckedRegion) {
  TEditorFixture f;
  f.Add();
  f.Add();
  f.Add();
  f.Entry(0)->CheckBox->click();  // Region 1 off
  f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(2)->Item);
  f.Remove();
  EXPECT_EQ(f.Names(), QStringList({"Region 1", "Region 2"}));
  EXPECT_EQ(f.Editor.EditedEntry(), f.Entry(1));
  EXPECT_EQ(f.Editor.ListBoxRectangle->currentItem(), f.Entry(1)->Item);
  EXPECT_FALSE(f.Editor.SelectionRectangle->isHidden());
  f.Remove();
  EXPECT_EQ(f.Names(), QStringList({"Region 1"}));
  EXPECT_TRUE(f.Editor.SelectionRectangle->isHidden());
  // "-" with nothing selected removes nothing.
  f.Editor.ListBoxRectangle->setCurrentItem(nullptr);
  f.Remove();
  EXPECT_EQ(f.Names(), QStringList({"Region 1"}));
}

}  // namespace
}  // namespace kestrova
