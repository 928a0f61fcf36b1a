/*
 * Drives the screen mapping editor inside a real window with simulated clicks, keys and focus
 * changes, and checks that list row, preview shape, selection frame, caption field, model and
 * console layout agree. Regions are added with the editor's own button and chosen through the
 * list, a row's widgets or the preview; the checks then read both the widgets and the model behind
 * them. A chosen region's shape becomes a child of the selection frame and goes back to the bottom
 * layer when another is chosen, so several checks look at parents and geometry. Fixtures are built
 * anew per test or table case, so names start at "Region 1" again.
 */
#include "ui/screen_mapping_editor.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <functional>

#include "window_fixture.h"

namespace kestrova {
namespace {

// Editor refers into the window held by the base class, which C++ constructs first. The window is
// shown and menu row 1 chosen before any step, because a widget can take focus only while it is
// visible.
struct TEditorFixture : TWindowFixture {
  TEditorFixture() : Editor(Window.GamePadPage().ScreenMapping()) {
    Window.show();
    Window.SideMenu().List()->setCurrentRow(1);
  }
  // Add and Remove click the real buttons, so the naming, selecting and model changes that go with
  // them are part of every test that uses them.
  void Add() { QTest::mouseClick(Editor.SpeedButtonAdd, Qt::LeftButton); }
  void Remove() { QTest::mouseClick(Editor.SpeedButtonRemove, Qt::LeftButton); }
  // Takes a position from 0 in list order, with no range check here. Positions shift after a
  // removal, so a test that needs the same entry later keeps the pointer instead.
  TListBoxWithRect* Entry(int i) { return Editor.Entries()[static_cast<size_t>(i)]; }
  // Reads the text the rows show, not the names in the model.
  QStringList Names() {
    QStringList names;
    for (TListBoxWithRect* e : Editor.Entries()) names << e->NameField->text();
    return names;
  }
  TScreenMappingEditor& Editor;
};

// Numbers are not used again: after Region 2 of three is removed, the next is Region 4. A name
// taken from the count of regions would give a second Region 3.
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

  // Adding selects nothing, so a row has to be chosen before Remove has anything to act on.
  f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(1)->Item);
  f.Remove();
  f.Add();
  EXPECT_EQ(f.Names(), QStringList({"Region 1", "Region 3", "Region 4"}));
  EXPECT_EQ(f.Window.Core->Regions().size(), 3u);
}

TEST(ScreenMappingEditorTest, TheTouchMarkIsPaintedAboveARegionAndGoneWhereItWas) {
  TEditorFixture f;
  f.Add();  // a region at the top left, 50 x 50
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Window));
  QWidget* preview = f.Editor.RectangleScreen;
  // The value is alpha, red, green, blue. Comparing colours compares alpha too, so the mark has to
  // be opaque to match a grabbed pixel.
  const QColor mark = QColor::fromRgba(0xFFFF8F3E);
  // Each call renders the preview with its children afresh, so no paint event has to be awaited.
  // The point is used as an image pixel, which equals the widget position at a device pixel ratio
  // of 1.
  const auto colourAt = [&](QPoint at) { return preview->grab().toImage().pixelColor(at); };
  const QColor region = colourAt(QPoint(22, 22));
  const QColor ground = colourAt(QPoint(200, 100));
  // With equal colours the later checks could not tell the region from the bare preview.
  ASSERT_NE(region, ground);

  f.Editor.ShowTouchMark(20, 20);  // the mark's centre at (22, 22), over the region
  EXPECT_EQ(colourAt(QPoint(22, 22)), mark);
  // The arguments are the mark's top left, 2 before its centre: 198 + 2 and 98 + 2 give (200,
  // 100), well outside the 50 x 50 region.
  f.Editor.ShowTouchMark(198, 98);
  EXPECT_EQ(colourAt(QPoint(200, 100)), mark);
  EXPECT_EQ(colourAt(QPoint(22, 22)), region) << "nothing is left where it was";
  f.Editor.HideTouchMark();
  EXPECT_EQ(colourAt(QPoint(200, 100)), ground);
  // Clicks go through it to the region below.
  f.Editor.ShowTouchMark(20, 20);
  // childAt passes over widgets that are transparent for the mouse, so it finds the shape although
  // the mark is painted on top.
  EXPECT_EQ(preview->childAt(QPoint(22, 22)), f.Entry(0)->Shape);
}

TEST(ScreenMappingEditorTest, NameFieldAndButtonEditTheModel) {
  TEditorFixture f;
  f.Add();
  TListBoxWithRect* e = f.Entry(0);
  e->NameField->setText("Jump");
  EXPECT_EQ(e->Region.Name, "Jump");
  QTest::mouseClick(e->Button, Qt::LeftButton);
  EXPECT_EQ(e->Button->text(), "[Waiting]");
  // The key goes to the window, not to the button: while a control is waiting, the window takes
  // the next key for it.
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
  // Unchecking the other region hides its shape; the frame stays on the selected one.
  f.Entry(1)->CheckBox->click();
  EXPECT_FALSE(f.Entry(1)->Region.Enabled);
  // isHidden reads the widget's own state, so this tells a shape that was hidden itself from one
  // that is only out of sight because its parent is hidden.
  EXPECT_TRUE(f.Entry(1)->Shape->isHidden());
  EXPECT_FALSE(f.Editor.SelectionRectangle->isHidden());
  EXPECT_EQ(f.Editor.EditedEntry(), f.Entry(0));
  EXPECT_EQ(f.Editor.ListBoxRectangle->currentItem(), f.Entry(0)->Item);
  EXPECT_FALSE(f.Entry(0)->Shape->isHidden());
  // As a child of the frame, the shape moves along when the frame is dragged.
  EXPECT_EQ(f.Entry(0)->Shape->parentWidget(), f.Editor.SelectionRectangle);
  f.Entry(1)->CheckBox->click();
  EXPECT_TRUE(f.Entry(1)->Region.Enabled);
  EXPECT_FALSE(f.Entry(1)->Shape->isHidden());
  // Unchecking the selected region hides its shape and the frame; checking it shows both again.
  f.Entry(0)->CheckBox->click();
  EXPECT_FALSE(f.Entry(0)->Region.Enabled);
  EXPECT_TRUE(f.Entry(0)->Shape->isHidden());
  EXPECT_TRUE(f.Editor.SelectionRectangle->isHidden());
  // Unchecking hides the region but does not deselect it, so checking it again can bring the frame
  // back without a new choice in the list.
  EXPECT_EQ(f.Editor.EditedEntry(), f.Entry(0));
  f.Entry(0)->CheckBox->click();
  EXPECT_FALSE(f.Entry(0)->Shape->isHidden());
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
  // A press in the middle of the frame moves it, by the distance from the press: 125 - 25 = 100
  // across and 65 - 25 = 40 down. The region follows, with its bottom at 40 + 50 = 90.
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

  // The click took whichever shape lay on top, so the other region is worked out from the result
  // and not assumed.
  TListBoxWithRect* other = selected == first ? f.Entry(1) : first;
  f.Editor.ListBoxRectangle->setCurrentItem(other->Item);
  // Back on the bottom layer, the shape must have the frame's last place and size, or the drag
  // would be lost on deselecting; the right edge is 100 + 60 = 160. The frame then takes the other
  // region's untouched bounds.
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
  // Region 3 goes. Region 1 is first but unchecked, so the frame moves to Region 2, now at
  // position 1.
  f.Remove();
  EXPECT_EQ(f.Names(), QStringList({"Region 1", "Region 2"}));
  EXPECT_EQ(f.Editor.EditedEntry(), f.Entry(1));
  EXPECT_EQ(f.Editor.ListBoxRectangle->currentItem(), f.Entry(1)->Item);
  EXPECT_FALSE(f.Editor.SelectionRectangle->isHidden());
  // Only the unchecked Region 1 is left, so there is no region for the frame to go to and it
  // hides.
  f.Remove();
  EXPECT_EQ(f.Names(), QStringList({"Region 1"}));
  EXPECT_TRUE(f.Editor.SelectionRectangle->isHidden());
  // "-" with nothing selected removes nothing.
  f.Editor.ListBoxRectangle->setCurrentItem(nullptr);
  f.Remove();
  EXPECT_EQ(f.Names(), QStringList({"Region 1"}));
}

// The widget of an entry's row that the user goes to, and whether a click on it selects the row.
struct TRowPart {
  const char* Name;
  // A function rather than a widget, because the entries are made anew for each table row's
  // fixture.
  QWidget* (*Of)(TListBoxWithRect* entry);
  bool Selects;
};

// The lambdas name QWidget* as their return type because a lambda converts only to a function
// pointer with exactly its own return type; without it, each would return its own widget class.
const TRowPart RowParts[] = {
    {"name field", [](TListBoxWithRect* e) -> QWidget* { return e->NameField; }, true},
    {"check box", [](TListBoxWithRect* e) -> QWidget* { return e->CheckBox; }, false},
    {"mapping button", [](TListBoxWithRect* e) -> QWidget* { return e->Button; }, true},
};

// Region 3 is selected and a part of Region 2's row is clicked, so the removal shows which one the
// editor took: Regions 1 and 3 remain if the click selected the row, Regions 1 and 2 if not.
TEST(ScreenMappingEditorTest, ClickOnARowsNameOrButtonSelectsThatRegionForRemovalAndOnItsCheckBoxNot) {
  for (const TRowPart& part : RowParts) {
    SCOPED_TRACE(part.Name);
    TEditorFixture f;
    f.Add();
    f.Add();
    f.Add();
    TListBoxWithRect* clicked = f.Entry(1);
    TListBoxWithRect* selected = f.Entry(2);
    f.Editor.ListBoxRectangle->setCurrentItem(selected->Item);
    ASSERT_EQ(f.Editor.EditedEntry(), selected);

    QWidget* widget = part.Of(clicked);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    TListBoxWithRect* now = part.Selects ? clicked : selected;
    TListBoxWithRect* other = part.Selects ? selected : clicked;
    EXPECT_EQ(f.Editor.ListBoxRectangle->currentItem(), now->Item);
    EXPECT_EQ(f.Editor.EditedEntry(), now);
    EXPECT_EQ(f.Editor.SelectionRectangle->geometry(), PreviewBounds(now->Region.Rect));
    EXPECT_EQ(other->Shape->parentWidget(), f.Editor.LayoutScreenBottomLayer);
    // The click did its own work as well.
    if (widget == clicked->CheckBox) EXPECT_FALSE(clicked->Region.Enabled);
    if (widget == clicked->Button) EXPECT_EQ(f.Window.WaitingControl(), clicked->Region.Control);
    // A click on the mapping button leaves its control waiting for a key. The waiting ends here,
    // before that control's region is removed.
    f.Window.EndWaiting();

    f.Remove();
    EXPECT_EQ(f.Names(), part.Selects ? QStringList({"Region 1", "Region 3"}) : QStringList({"Region 1", "Region 2"}));
    EXPECT_EQ(f.Window.Core->Regions().size(), 2u);
    // The removed entry is the one in now, so only other may still be looked at. The lookup goes
    // by the region's address and must still lead to the same entry.
    EXPECT_EQ(f.Editor.EntryOf(&other->Region), other);
  }
}

TEST(ScreenMappingEditorTest, RightPressOnARegionsMappingButtonSelectsIt) {
  TEditorFixture f;
  f.Add();
  f.Add();
  f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(0)->Item);
  // Only a press, with no release: the popup and the selection both come with the press.
  QTest::mousePress(f.Entry(1)->Button, Qt::RightButton);
  EXPECT_EQ(f.Window.PopupButton(), f.Entry(1)->Button);
  // The popup is closed before the checks, so they see the selection that outlasts it.
  f.Window.AssignmentPopup()->hide();
  EXPECT_EQ(f.Editor.ListBoxRectangle->currentItem(), f.Entry(1)->Item);
  EXPECT_EQ(f.Editor.EditedEntry(), f.Entry(1));
}

// A tick on a row's check box, by a click on its indicator or otherwise, turns the region on or off
// and leaves the selection where it was; a click on the row's name then selects the row.
TEST(ScreenMappingEditorTest, TickingARegionKeepsTheSelectedRegionAndAClickOnItsNameSelectsIt) {
  const struct {
    const char* How;
    void (*Tick)(QCheckBox* box);
  } ways[] = {
      {"click on the indicator",
       [](QCheckBox* box) {
         QStyleOptionButton option;
         // initFrom copies the box's size and state, from which the style works out where the
         // indicator lies in the box's own coordinates.
         option.initFrom(box);
         const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
         // A failed ASSERT leaves only this lambda, which is possible because it returns void; the
         // test itself goes on and is reported as failed.
         ASSERT_FALSE(indicator.isEmpty());
         QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
       }},
      {"space on the box", [](QCheckBox* box) { QTest::keyClick(box, Qt::Key_Space); }},
      {"toggled by the program", [](QCheckBox* box) { box->toggle(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.How);
    TEditorFixture f;
    f.Add();
    f.Add();
    f.Add();
    TListBoxWithRect* selected = f.Entry(0);
    TListBoxWithRect* ticked = f.Entry(2);
    f.Editor.ListBoxRectangle->setCurrentItem(selected->Item);
    // New regions are enabled, so the first tick turns the region off and the second turns it on
    // again.
    for (bool enabled : {false, true}) {
      way.Tick(ticked->CheckBox);
      EXPECT_EQ(ticked->Region.Enabled, enabled);
      EXPECT_EQ(ticked->Shape->isHidden(), !enabled);
      EXPECT_EQ(f.Editor.ListBoxRectangle->currentItem(), selected->Item);
      EXPECT_EQ(f.Editor.EditedEntry(), selected);
      EXPECT_FALSE(f.Editor.SelectionRectangle->isHidden());
      EXPECT_EQ(f.Editor.SelectionRectangle->geometry(), PreviewBounds(selected->Region.Rect));
    }
    QLineEdit* name = ticked->NameField;
    // Clicks halfway along the name's text, so the press lands on the text and not in the empty
    // rest of the field.
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->fontMetrics().horizontalAdvance(name->text()) / 2 + 2,
                                                        name->height() / 2));
    EXPECT_EQ(f.Editor.ListBoxRectangle->currentItem(), ticked->Item);
    EXPECT_EQ(f.Editor.EditedEntry(), ticked);
  }
}

TEST(ScreenMappingEditorTest, FocusMovedIntoANameFieldSelectsThatRegion) {
  const struct {
    Qt::FocusReason Reason;
    bool Selects;
  } cases[] = {
      {Qt::MouseFocusReason, true},
      {Qt::TabFocusReason, true},
      {Qt::BacktabFocusReason, true},
      {Qt::ShortcutFocusReason, true},
      {Qt::OtherFocusReason, true},
      // Focus that returns with the window or after a menu closed is not the user's choice.
      {Qt::ActiveWindowFocusReason, false},
      {Qt::PopupFocusReason, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reason);
    TEditorFixture f;
    f.Window.activateWindow();
    // A widget has focus only in the active window, so hasFocus below would fail without this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.Window));
    f.Add();
    f.Add();
    f.Add();
    TListBoxWithRect* focused = f.Entry(1);
    TListBoxWithRect* selected = f.Entry(2);
    f.Editor.ListBoxRectangle->setCurrentItem(selected->Item);
    focused->NameField->setFocus(c.Reason);
    // Needed for the cases that must not select: their expected selection is the one already
    // there, so they would pass even if the focus never arrived.
    ASSERT_TRUE(focused->NameField->hasFocus());
    TListBoxWithRect* expected = c.Selects ? focused : selected;
    EXPECT_EQ(f.Editor.ListBoxRectangle->currentItem(), expected->Item);
    EXPECT_EQ(f.Editor.EditedEntry(), expected);

    f.Remove();
    EXPECT_EQ(f.Names(), c.Selects ? QStringList({"Region 1", "Region 3"}) : QStringList({"Region 1", "Region 2"}));
    // The first checked region is selected next; the focus of a removed row goes to no other row.
    EXPECT_EQ(f.Editor.EditedEntry(), f.Entry(0));
    EXPECT_EQ(f.Editor.ListBoxRectangle->currentItem(), f.Entry(0)->Item);
    // Qt passes the focus of a vanishing widget along the tab chain, and Tab focus in a name field
    // selects its row, which would undo the choice of the first region. Where the focus did not
    // select, Region 3 was removed and the focused Region 2 remains, so this is not checked.
    if (c.Selects)
      for (TListBoxWithRect* e : f.Editor.Entries()) EXPECT_FALSE(e->NameField->hasFocus()) << e->NameField->text().toStdString();
  }
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// What the consoles' pages show follows every edit in the editor.
TEST(ScreenMappingEditorTest, EditsReachTheLayoutTheConsolesShow) {
  TEditorFixture f;
  const IScreenLayout& layout = f.Window.Core->ScreenLayout();
  uint64_t version = layout.Version();
  // Tells whether the version grew since the last call and remembers the new one, so it is called
  // once after each edit. It asks for growth only, not for a certain number of steps.
  const auto moved = [&] {
    const uint64_t now = layout.Version();
    const bool changed = now > version;
    version = now;
    return changed;
  };
  f.Add();
  EXPECT_TRUE(moved()) << "add";
  TListBoxWithRect* e = f.Entry(0);
  e->NameField->setText("Jump");
  EXPECT_TRUE(moved()) << "rename";
  f.Editor.ListBoxRectangle->setCurrentItem(e->Item);
  TSelectionFrame* frame = f.Editor.SelectionRectangle;
  QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(25, 25));
  QTest::mouseMove(frame, QPoint(125, 65));
  QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(125, 65));
  EXPECT_TRUE(moved()) << "drag";
  ASSERT_EQ(layout.Snapshot()->Boxes.size(), 1u);
  // The drag by (100, 40) puts the region at 100, 40 to 150, 90 on the preview. The layout's units
  // are half as large, which gives 200, 80 to 300, 180. With no caption set, the box carries the
  // name.
  EXPECT_EQ(layout.Snapshot()->Boxes[0], (TLayoutBox{"Jump", 200, 80, 300, 180}));
  e->CheckBox->click();
  EXPECT_TRUE(moved()) << "uncheck";
  // An unchecked region stays in the editor but is left out of the layout.
  EXPECT_TRUE(layout.Snapshot()->Boxes.empty());
  e->CheckBox->click();
  EXPECT_TRUE(moved()) << "check";
  f.Remove();
  EXPECT_TRUE(moved()) << "remove";
  EXPECT_TRUE(layout.Snapshot()->Boxes.empty());
}

// The caption field below the list edits the chosen region's caption, which the consoles' pages
// show instead of its name.
TEST(ScreenMappingEditorTest, TheCaptionFieldEditsTheChosenRegionsCaptionForTheConsoles) {
  TEditorFixture f;
  QLineEdit* field = f.Editor.CaptionField;
  const IScreenLayout& layout = f.Window.Core->ScreenLayout();
  EXPECT_FALSE(field->isEnabled()) << "no region yet";
  EXPECT_TRUE(field->toolTip().contains("No region is chosen")) << field->toolTip().toStdString();
  f.Add();
  f.Add();
  EXPECT_FALSE(field->isEnabled()) << "a new region is not chosen";
  f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(0)->Item);
  ASSERT_TRUE(field->isEnabled());
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->placeholderText(), "Region 1") << "no caption: the name shows";
  EXPECT_TRUE(field->toolTip().contains("at most 40 characters")) << field->toolTip().toStdString();

  const uint64_t before = layout.Version();
  field->setFocus();
  // Nothing ends the editing here: the caption reaches the model and the layout while it is typed.
  QTest::keyClicks(field, "Jump");
  EXPECT_EQ(f.Entry(0)->Region.Caption, "Jump");
  EXPECT_GT(layout.Version(), before);
  ASSERT_EQ(layout.Snapshot()->Boxes.size(), 2u);
  EXPECT_EQ(layout.Snapshot()->Boxes[0].Caption, "Jump");
  // Characters count, not UTF-16 units: 40 signs beyond the first plane are a caption.
  QString wide;
  // Each sign is a surrogate pair in a QString, so the 40 signs have a size of 80 and a limit on
  // that size would refuse them.
  for (int i = 0; i < 40; ++i) wide += QString::fromUtf8("\xF0\x9F\x8E\xAE");  // a game controller
  field->setText(wide);
  EXPECT_EQ(f.Entry(0)->Region.Caption, wide.toStdString());
  field->setText("Jump");

  // The field follows the region chosen; the name field's edits show as the placeholder.
  f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(1)->Item);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->placeholderText(), "Region 2");
  f.Entry(1)->NameField->setText("Fire");
  EXPECT_EQ(field->placeholderText(), "Fire");
  field->setText("Shoot");
  EXPECT_EQ(f.Entry(1)->Region.Caption, "Shoot");
  f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(0)->Item);
  // Choosing a region loads its caption into the field. That change of text must not be written to
  // the region left behind, so both captions are checked again.
  EXPECT_EQ(field->text(), "Jump");
  EXPECT_EQ(f.Entry(0)->Region.Caption, "Jump");
  EXPECT_EQ(f.Entry(1)->Region.Caption, "Shoot");
  // Empty: no caption, the name again.
  field->clear();
  EXPECT_EQ(f.Entry(0)->Region.Caption, "");
  // The region's own caption stays empty; the name is put in its place only in the layout.
  EXPECT_EQ(layout.Snapshot()->Boxes[0].Caption, "Region 1");

  // Removing the chosen Region 1 selects the remaining checked region, so the second Remove has a
  // row to act on.
  f.Remove();
  f.Remove();
  EXPECT_FALSE(field->isEnabled());
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
}

// What the model refuses is marked while it is typed; when the editing ends the field shows the
// caption the region kept, and a message box says why.
TEST(ScreenMappingEditorTest, ARefusedCaptionIsMarkedThenSaysWhyAndTheRegionKeepsItsOwn) {
  const std::string forty(40, 'x');
  // Each case starts from 40 characters, the most allowed, with the cursor at the end. One x makes
  // 41 and "yz" makes 42. The tab and B make 42 as well, yet the control character is the reason
  // given, so it comes before the length.
  const struct {
    const char* What;
    std::function<void(QLineEdit*)> Type;
    std::function<void(TEditorFixture&)> End;
    const char* Why;
  } cases[] = {
      {"one character too many, then Enter", [](QLineEdit* field) { QTest::keyClick(field, Qt::Key_X); },
       [](TEditorFixture& f) { QTest::keyClick(f.Editor.CaptionField, Qt::Key_Return); },
       "is longer than 40 characters"},
      {"a tab pasted, then another region chosen",
       [](QLineEdit* field) { field->insert(QStringLiteral("\tB")); },
       [](TEditorFixture& f) { f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(1)->Item); },
       "has a line break or another control character"},
      {"too long, then the field left",
       [](QLineEdit* field) { field->insert(QStringLiteral("yz")); },
       [](TEditorFixture& f) { f.Entry(1)->NameField->setFocus(); },
       "is longer than 40 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TEditorFixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Window));
    // Leaving the field ends the editing through a loss of focus, which needs the window to be
    // active.
    f.Window.activateWindow();
    f.Add();
    f.Add();
    f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(0)->Item);
    QLineEdit* field = f.Editor.CaptionField;
    field->setText(QString::fromStdString(forty));
    field->setFocus();
    // Moves the cursor to the end with nothing marked, so what is typed next is added and does not
    // replace the text.
    field->end(false);
    c.Type(field);
    // A refused text stays in the field only; the region keeps the last caption that was accepted.
    EXPECT_EQ(f.Entry(0)->Region.Caption, forty);
    EXPECT_TRUE(field->property("refused").toBool());
    const std::string message = "The caption of \"Region 1\" " + std::string(c.Why) +
                                "; a caption is one line of at most 40 characters.";
    EXPECT_EQ(field->toolTip().toStdString(), message);
    EXPECT_TRUE(f.Dialogs.Errors.isEmpty()) << "no message box while typing";

    c.End(f);
    // Exactly one message, even where ending the edit could be noticed twice, by a key or a new
    // choice and by the focus.
    ASSERT_EQ(f.Dialogs.Errors.size(), 1) << f.Dialogs.Errors.join(';').toStdString();
    EXPECT_EQ(f.Dialogs.Errors[0].toStdString(), message);
    EXPECT_EQ(f.Entry(0)->Region.Caption, forty);
    EXPECT_FALSE(field->property("refused").toBool());
    // Two of the endings select Region 2's row, so Region 1 is chosen again before its caption is
    // read. Coming back must not repeat the message.
    f.Editor.ListBoxRectangle->setCurrentItem(f.Entry(0)->Item);
    EXPECT_EQ(field->text().toStdString(), forty);
    EXPECT_EQ(f.Dialogs.Errors.size(), 1) << "said once";
  }
}

}  // namespace
}  // namespace kestrova
