// The window edits a layer by choosing it beside the mapping pages: the buttons show that layer's
// codes, or the base's where a control falls through, and what the user assigns goes to that
// layer only. The Turbo submenu sets the rate of the code in the chosen layer.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "window_fixture.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// The settings files below hold the same codes in decimal: KeyA is 1966080, KeyX 2949120, KeyQ
// 1048576 and XboxA 8193.
constexpr AssignmentCode KeyA = 0x001E0000, KeyB = 0x00300000, KeyX = 0x002D0000, KeyQ = 0x00100000,
                         KeyS = 0x001F0000, XboxA = 0x2001;

// Row 1 of the side menu is a mapping page, where the buttons of A, B and X can be clicked. The
// three pointers belong to the window's controllers and are good while the fixture lives.
struct TLayersFixture : TWindowFixture {
  TLayersFixture() {
    Window.show();
    Window.SideMenu().List()->setCurrentRow(1);
    A = GamePad("A");
    B = GamePad("B");
    X = GamePad("X");
  }
  TGameControl* GamePad(const char* name) { return Control(*Window.Controllers().GamePad, name); }
  TControlBindings& Bindings() { return Window.Core->Bindings(); }
  // Find's result is dereferenced unchecked, so the control must have a binding.
  const TControlBinding& Binding(TGameControl* control) { return *Bindings().Find(control); }
  TMappingButton* Button(TGameControl* control) { return Window.ButtonOf(control); }
  // As the user does: a click on the chooser's button.
  void ChooseLayer(int layer) { QTest::mouseClick(Window.LayerChooser().Button(layer), Qt::LeftButton); }
  // Leaves the assignment popup open and set up for this control. The caller reads or triggers
  // what it needs and then hides the popup.
  void RightClick(TGameControl* control) {
    QTest::mousePress(Button(control), Qt::RightButton);
    QTest::mouseRelease(Button(control), Qt::RightButton);
  }
  // Without a submenu the entry is looked up in the popup itself. A submenu that is named must
  // exist, as its menu is used unchecked. The ASSERT leaves this helper only, so the calling test
  // goes on after a missing entry.
  void Choose(TGameControl* control, const QString& text, const QString& submenu = {}) {
    RightClick(control);
    QMenu* menu = Window.AssignmentPopup();
    if (!submenu.isEmpty()) menu = MenuEntry(menu, submenu)->menu();
    QAction* entry = MenuEntry(menu, text);
    ASSERT_NE(entry, nullptr) << text.toStdString();
    entry->trigger();
    Window.AssignmentPopup()->hide();
  }
  // The Turbo submenu as it is for the control now; its visible rates, the checked one marked.
  bool TurboShown(TGameControl* control) {
    RightClick(control);
    const bool shown = Window.TurboPopup()->menuAction()->isVisible();
    Window.AssignmentPopup()->hide();
    return shown;
  }
  // With the checked rate in brackets, as in "[10 Hz]", one comparison of lists covers the
  // entries, their order and the check mark.
  QStringList TurboRates(TGameControl* control) {
    RightClick(control);
    QStringList rates;
    for (QAction* action : Window.TurboPopup()->actions())
      rates << (action->isChecked() ? QStringLiteral("[%1]").arg(action->text()) : action->text());
    Window.AssignmentPopup()->hide();
    return rates;
  }

  TGameControl* A;
  TGameControl* B;
  TGameControl* X;
};

TEST(LayerEditingTest, TheChooserStandsBesideTheMappingPagesBelowThePagesList) {
  TLayersFixture f;
  TForm1& w = f.Window;
  TLayerChooser& chooser = w.LayerChooser();
  QStringList texts;
  // Layer 0 is the base and has a button too, so Layers counts five buttons for four layers.
  for (int layer = 0; layer < TLayerChooser::Layers; ++layer) texts << chooser.Button(layer)->text();
  EXPECT_EQ(texts, QStringList({"Base", "1", "2", "3", "4"}));
  EXPECT_EQ(chooser.Layer(), 0);
  EXPECT_TRUE(chooser.Button(0)->isChecked());
  QListWidget* menu = w.SideMenu().List();
  for (int row = 0; row < menu->count(); ++row) {
    menu->setCurrentRow(row);
    // Lets the layout settle after the page change, before positions and sizes are measured.
    QCoreApplication::processEvents();
    SCOPED_TRACE(menu->item(row)->text().toStdString());
    // Not on the settings page, which has no codes.
    EXPECT_EQ(chooser.isVisible(), row != 0);
    // The window keeps its size and the list all its items, above the chooser.
    EXPECT_EQ(w.size(), QSize(1150, 566));
    // If the last item lies inside the viewport, the list needs no scrolling to show it.
    const QRect last = menu->visualItemRect(menu->item(menu->count() - 1));
    EXPECT_TRUE(menu->viewport()->rect().contains(last));
    if (chooser.isVisible()) {
      // The list, the chooser and the profile bar have different parents, so their edges are
      // mapped to the window before they are compared. y grows downwards, so the smaller value is
      // the higher edge.
      EXPECT_LE(menu->viewport()->mapTo(&w, last.bottomLeft()).y(), chooser.mapTo(&w, QPoint(0, 0)).y());
      EXPECT_LE(chooser.mapTo(&w, QPoint(0, chooser.height())).y(), w.ProfileBar().mapTo(&w, QPoint(0, 0)).y());
      // Every button at its full size, on the panel.
      for (int layer = 0; layer < TLayerChooser::Layers; ++layer) {
        QPushButton* button = chooser.Button(layer);
        // A button narrower than its minimum size hint would cut off its text.
        EXPECT_GE(button->width(), button->minimumSizeHint().width()) << layer;
        EXPECT_TRUE(w.SideMenu().rect().contains(QRect(button->mapTo(&w.SideMenu(), QPoint(0, 0)), button->size())));
      }
    }
  }
}

TEST(LayerEditingTest, ALayerShowsItsOwnCodesAndTheBaseCodesWhereItFallsThrough) {
  TLayersFixture f;
  // Three states to tell apart in layer 2: A has a code there, B has an explicit None, and X has a
  // code in layer 3 only, so in layer 2 it falls through.
  f.Bindings().SetLayerCode(f.A, 2, XboxA);
  f.Bindings().SetLayerCode(f.B, 2, codes::None);  // silent in layer 2
  f.Bindings().SetLayerCode(f.X, 3, KeyQ);
  f.ChooseLayer(2);
  EXPECT_EQ(f.Window.LayerChooser().Layer(), 2);
  const struct {
    TGameControl* Control;
    const char* Text;
    bool FallsThrough;
  } cases[] = {{f.A, "Button A", false}, {f.B, "", false}, {f.X, "X", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Control->Name);
    EXPECT_EQ(f.Button(c.Control)->text(), c.Text);
    EXPECT_EQ(f.Button(c.Control)->FallsThrough(), c.FallsThrough);
    EXPECT_EQ(f.Button(c.Control)->toolTip().contains("does what the base does"), c.FallsThrough);
  }
  // The fall-through look differs from the own code's of the same name: the pixels too.
  f.Bindings().SetLayerCode(f.A, 2, KeyA);
  // The codes were changed in the bindings and not through the window, so the buttons have to be
  // brought up to date before they are read.
  f.Window.ShowCodes();
  EXPECT_EQ(f.Button(f.A)->text(), "A");
  // Own code and base code are now both the A key. The text is the same in both pictures, so a
  // difference in pixels has to come from the fall-through look.
  const QImage ownA = f.Button(f.A)->grab().toImage();
  f.Bindings().ClearLayerCode(f.A, 2);
  f.Window.ShowCodes();
  EXPECT_EQ(f.Button(f.A)->text(), "A");
  EXPECT_TRUE(f.Button(f.A)->FallsThrough());
  EXPECT_NE(f.Button(f.A)->grab().toImage(), ownA);

  // The base again: every button its base code; A's tip tells where X has codes of its own.
  f.ChooseLayer(0);
  EXPECT_EQ(f.Button(f.A)->text(), "A");
  EXPECT_EQ(f.Button(f.B)->text(), "B");
  EXPECT_EQ(f.Button(f.X)->text(), "X");
  for (TGameControl* control : {f.A, f.B, f.X}) EXPECT_FALSE(f.Button(control)->FallsThrough()) << control->Name;
  // X still has its code in layer 3. A's code in layer 2 was cleared above, so A has no layer left
  // to name.
  EXPECT_EQ(f.Button(f.X)->toolTip(), "A code of its own in layer 3.");
  EXPECT_EQ(f.Button(f.A)->toolTip(), "");
}

TEST(LayerEditingTest, TheChooserMarksTheLayersThatControlsHaveCodesIn) {
  TLayersFixture f;
  TLayerChooser& chooser = f.Window.LayerChooser();
  f.ChooseLayer(3);
  f.Choose(f.A, "Button A", "ViGEm Xbox");
  f.Choose(f.B, "Button B", "ViGEm Xbox");
  const struct {
    int Layer;
    bool InUse;
    // Null for a layer whose tooltip must not speak of codes at all. The count of two comes from
    // the two choices above.
    const char* Tip;
  } cases[] = {{1, false, nullptr}, {2, false, nullptr}, {3, true, "2 controls have a code of their own"},
               {4, false, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Layer);
    EXPECT_EQ(chooser.Button(c.Layer)->property("inUse").toBool(), c.InUse);
    EXPECT_EQ(chooser.Button(c.Layer)->toolTip().contains("of their own in this layer"), c.Tip != nullptr);
    if (c.Tip) EXPECT_TRUE(chooser.Button(c.Layer)->toolTip().contains(c.Tip));
  }
  // The style sheet sets a layer in use in bold.
  EXPECT_TRUE(chooser.Button(3)->font().bold());
  EXPECT_FALSE(chooser.Button(1)->font().bold());
  // The mark has to outlast the first Clear, as B still has a code in layer 3, and goes with the
  // second.
  f.Choose(f.A, "Clear");
  f.Choose(f.B, "Clear");
  EXPECT_FALSE(chooser.Button(3)->property("inUse").toBool());
}

// Each way of assigning, in a layer and then in the base: the other keeps its code.
TEST(LayerEditingTest, AssigningInALayerLeavesTheBaseAndInTheBaseLeavesTheLayer) {
  const struct {
    const char* Way;
    // Acts on A in whichever layer is chosen at the time, so the same function serves for the
    // layer and then for the base.
    std::function<void(TLayersFixture&)> Assign;
    AssignmentCode Code;
    const char* Name;
  } ways[] = {
      {"menu", [](TLayersFixture& f) { f.Choose(f.A, "Button A", "ViGEm Xbox"); }, XboxA, "Button A"},
      {"key capture",
       [](TLayersFixture& f) {
         QTest::mouseClick(f.Button(f.A), Qt::LeftButton);
         QTest::keyClick(&f.Window, Qt::Key_S);
       },
       KeyS, "S"},
      {"Detect",
       [](TLayersFixture& f) {
         f.Choose(f.A, "Detect");
         EXPECT_EQ(f.Button(f.A)->text(), "[Waiting]");
         QTest::keyClick(&f.Window, Qt::Key_Q);
       },
       KeyQ, "Q"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Way);
    TLayersFixture f;
    f.ChooseLayer(3);
    // A has no code in layer 3 yet, so the codes checked below come from the assignment.
    EXPECT_TRUE(f.Button(f.A)->FallsThrough());
    way.Assign(f);
    EXPECT_TRUE(f.Binding(f.A).HasLayerCode(3));
    EXPECT_EQ(f.Binding(f.A).CodeIn(3), way.Code);
    EXPECT_EQ(f.Binding(f.A).Code, KeyA) << "the base keeps its code";
    // The base and layer 3 are checked above; a write to the wrong layer would show up in one of
    // these.
    for (int other : {1, 2, 4}) EXPECT_FALSE(f.Binding(f.A).HasLayerCode(other)) << other;
    EXPECT_EQ(f.Button(f.A)->text(), way.Name);
    EXPECT_FALSE(f.Button(f.A)->FallsThrough());

    f.ChooseLayer(0);
    EXPECT_EQ(f.Button(f.A)->text(), "A");
    f.Bindings().SetAssignment(f.A, KeyB);  // so that every way changes the base
    way.Assign(f);
    EXPECT_EQ(f.Binding(f.A).Code, way.Code);
    EXPECT_EQ(f.Binding(f.A).CodeIn(3), way.Code);
    EXPECT_EQ(f.Button(f.A)->text(), way.Name);
    // Only layer 3 has one; the base's change shows in the layers that fall through.
    f.ChooseLayer(1);
    // Layer 1 has nothing of its own for A, so it shows the code that the base has just been
    // given.
    EXPECT_EQ(f.Button(f.A)->text(), way.Name);
    EXPECT_TRUE(f.Button(f.A)->FallsThrough());
  }
}

TEST(LayerEditingTest, ClearInALayerFallsThroughAgainAndInTheBaseKeepsTheLayers) {
  TLayersFixture f;
  // Clear means two things. In a layer it takes away the layer's entry, so the base code counts
  // again; in the base it sets the code to None. Layer 2 is there to show that neither touches
  // another layer.
  f.Bindings().SetLayerCode(f.A, 1, KeyQ);
  f.Bindings().SetLayerCode(f.A, 2, KeyS);
  f.ChooseLayer(1);
  EXPECT_EQ(f.Button(f.A)->text(), "Q");
  f.Choose(f.A, "Clear");
  EXPECT_FALSE(f.Binding(f.A).HasLayerCode(1));
  // CodeIn gives the base code for a layer without an entry, so HasLayerCode is needed to tell a
  // fall-through from a layer holding the same code.
  EXPECT_EQ(f.Binding(f.A).CodeIn(1), KeyA);
  EXPECT_EQ(f.Button(f.A)->text(), "A");
  EXPECT_TRUE(f.Button(f.A)->FallsThrough());

  f.ChooseLayer(0);
  f.Choose(f.A, "Clear");
  EXPECT_EQ(f.Binding(f.A).Code, codes::None);
  EXPECT_EQ(f.Button(f.A)->text(), "");
  EXPECT_EQ(f.Binding(f.A).CodeIn(2), KeyS) << "layer 2 keeps its own code";
  // Falling through to a base without a code shows nothing, in the fall-through look.
  f.ChooseLayer(1);
  EXPECT_EQ(f.Button(f.A)->text(), "");
  // The empty text alone could also mean a control silenced in this layer. FallsThrough tells the
  // two apart.
  EXPECT_TRUE(f.Button(f.A)->FallsThrough());
}

// In a layer, a control can do nothing of its own, which is not falling through.
TEST(LayerEditingTest, NothingInALayerSilencesTheControlThere) {
  TLayersFixture f;
  f.RightClick(f.A);
  // The entry is in the popup in the base as well, but hidden, so its visibility is checked and
  // not whether it exists.
  EXPECT_FALSE(MenuEntry(f.Window.AssignmentPopup(), "Nothing in this layer")->isVisible()) << "not in the base";
  f.Window.AssignmentPopup()->hide();
  f.ChooseLayer(2);
  f.Choose(f.A, "Nothing in this layer");
  // An entry that holds None is still an entry: the layer has a code for A, and that code does
  // nothing. Without this difference the base's A key would come through.
  EXPECT_TRUE(f.Binding(f.A).HasLayerCode(2));
  EXPECT_EQ(f.Binding(f.A).CodeIn(2), codes::None);
  EXPECT_EQ(f.Binding(f.A).Code, KeyA);
  EXPECT_EQ(f.Button(f.A)->text(), "");
  EXPECT_FALSE(f.Button(f.A)->FallsThrough());
  EXPECT_FALSE(f.TurboShown(f.A));
  f.Choose(f.A, "Clear");
  EXPECT_FALSE(f.Binding(f.A).HasLayerCode(2));
  EXPECT_EQ(f.Button(f.A)->text(), "A");
}

// What the buttons show follows a profile switch and a loaded file; the chosen layer stays.
TEST(LayerEditingTest, AProfileSwitchAndALoadedFileShowInTheChosenLayer) {
  TUserFolder user;
  const fs::path folder = fs::path(user.Path) / "kestrova" / "profiles";
  fs::create_directories(folder);
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the window reads it. In layer 2 it gives A the code 1048576, which is KeyQ, with a rate of 5.
  std::ofstream(folder / "Game.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\">\n  <WiiUGamePad><Button name=\"A\" "
         "value=\"1966080\"><Layer n=\"2\" value=\"1048576\" turbo=\"5\"/></Button></WiiUGamePad>\n</Setting>\n";
  // Kept outside the profiles folder, so that it is opened as a plain file and not offered as a
  // profile. Its layer 2 gives X the code 8193, which is XboxA.
  const fs::path file = fs::path(user.Path) / "layer.xml";
  std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\">\n  <WiiUGamePad><Button "
                         "name=\"X\" value=\"2949120\"><Layer n=\"2\" value=\"8193\"/></Button></WiiUGamePad>\n</Setting>\n";
  TProgramOptions options = TWindowFixture::Options(false);
  options.ProfilesFolder = folder.string();
  TFakeDialogs dialogs;
  TForm1 w(options, &dialogs);
  w.Launch();
  TGameControl* a = nullptr;
  TGameControl* x = nullptr;
  for (const auto& control : w.Controllers().GamePad->Controls) {
    if (control->Name == "A") a = control.get();
    if (control->Name == "X") x = control.get();
  }
  QTest::mouseClick(w.LayerChooser().Button(2), Qt::LeftButton);
  // The starting profile has nothing in layer 2, so what shows there later comes from the profile
  // or the file.
  EXPECT_TRUE(w.ButtonOf(a)->FallsThrough());

  w.ProfileBar().ChooseProfile("Game");
  ASSERT_EQ(w.Core->ActiveProfile(), "Game");
  EXPECT_EQ(w.LayerChooser().Layer(), 2);
  // The rate follows the name after a space and a multiplication sign, here Q with 5.
  EXPECT_EQ(w.ButtonOf(a)->text(), QString::fromUtf8("Q \u00D75"));
  EXPECT_FALSE(w.ButtonOf(a)->FallsThrough());
  EXPECT_TRUE(w.LayerChooser().Button(2)->property("inUse").toBool());

  w.ProfileBar().ChooseProfile("Default");
  // Nothing of the Game profile may stay behind in layer 2 after the switch back.
  EXPECT_EQ(w.ButtonOf(a)->text(), "A");
  EXPECT_TRUE(w.ButtonOf(a)->FallsThrough());
  EXPECT_FALSE(w.LayerChooser().Button(2)->property("inUse").toBool());

  ASSERT_TRUE(w.LoadSettingsFile(QString::fromStdString(file.string())));
  EXPECT_EQ(w.ButtonOf(x)->text(), "Button A");
  EXPECT_FALSE(w.ButtonOf(x)->FallsThrough());
  EXPECT_TRUE(w.LayerChooser().Button(2)->property("inUse").toBool());
  EXPECT_TRUE(dialogs.Errors.isEmpty()) << dialogs.Errors.join(';').toStdString();
}

// --- Turbo ---------------------------------------------------------------------------------

TEST(LayerEditingTest, TurboIsOfferedForACodeThatRepeatsInTheChosenLayer) {
  // Turbo goes with codes that can be pressed and released again, such as keys and buttons, and
  // not with motion, the wheel, a stick half or a layer switch. The code also has to be the chosen
  // layer's own: A falls through to a key in layer 1, yet gets no Turbo there, because the rate
  // would belong to the base.
  const struct {
    const char* What;
    int Layer;
    std::function<void(TLayersFixture&)> Set;
    bool Shown;
  } cases[] = {
      {"a key", 0, [](TLayersFixture&) {}, true},
      {"a pad button", 0, [](TLayersFixture& f) { f.Bindings().SetAssignment(f.A, XboxA); }, true},
      {"a mouse button", 0, [](TLayersFixture& f) { f.Bindings().SetAssignment(f.A, codes::MouseButton1); }, true},
      {"mouse motion", 0, [](TLayersFixture& f) { f.Bindings().SetAssignment(f.A, codes::MouseYMinus); }, false},
      {"the wheel", 0, [](TLayersFixture& f) { f.Bindings().SetAssignment(f.A, codes::WheelDown); }, false},
      {"a stick half", 0, [](TLayersFixture& f) { f.Bindings().SetAssignment(f.A, 0x2021); }, false},
      {"no code", 0, [](TLayersFixture& f) { f.Bindings().SetAssignment(f.A, codes::None); }, false},
      {"a layer switch", 0, [](TLayersFixture& f) { f.Bindings().SetAssignment(f.A, codes::LayerHold(1)); }, false},
      {"falling through to a key", 1, [](TLayersFixture&) {}, false},
      {"a layer's own key", 1, [](TLayersFixture& f) { f.Bindings().SetLayerCode(f.A, 1, KeyQ); }, true},
      {"silent in the layer", 1,
       [](TLayersFixture& f) { f.Bindings().SetLayerCode(f.A, 1, codes::None); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TLayersFixture f;
    // The code is set before the layer is chosen, so that choosing it shows the new code.
    c.Set(f);
    f.ChooseLayer(c.Layer);
    EXPECT_EQ(f.TurboShown(f.A), c.Shown);
    // Before the separator that sets Clear apart.
    f.RightClick(f.A);
    const QStringList entries = VisibleTexts(f.Window.AssignmentPopup());
    f.Window.AssignmentPopup()->hide();
    const qsizetype separator = entries.indexOf("-");
    // indexOf gives -1 without a separator and 0 with nothing before it. Either would make the
    // index separator - 1 invalid, so the test stops here.
    ASSERT_GT(separator, 0);
    EXPECT_EQ(entries[separator - 1] == "Turbo", c.Shown);
    // Compares all that follows from the separator on, so an extra entry at the end would fail as
    // well.
    EXPECT_EQ(entries.mid(separator), c.Layer == 0 ? QStringList({"-", "Clear"})
                                                   : QStringList({"-", "Nothing in this layer", "Clear"}));
  }
}

TEST(LayerEditingTest, TheRateOfTheChosenLayerIsCheckedAndAFileRateHasItsOwnEntry) {
  TLayersFixture f;
  EXPECT_EQ(f.TurboRates(f.A), QStringList({"[Off]", "5 Hz", "10 Hz", "15 Hz", "20 Hz", "30 Hz"}));
  // The second argument is the layer, with 0 for the base, so A has 10 in the base and 7 in layer
  // 4.
  f.Bindings().SetTurbo(f.A, 0, 10);
  f.Bindings().SetLayerCode(f.A, 4, KeyQ);
  f.Bindings().SetTurbo(f.A, 4, 7);  // a rate a file may hold
  EXPECT_EQ(f.TurboRates(f.A), QStringList({"Off", "5 Hz", "[10 Hz]", "15 Hz", "20 Hz", "30 Hz"}));
  f.ChooseLayer(4);
  // 7 is not among the usual rates, so it gets an entry in its place by size, between 5 and 10.
  // The base's list above has no such entry, as its rate is 10.
  EXPECT_EQ(f.TurboRates(f.A), QStringList({"Off", "5 Hz", "[7 Hz]", "10 Hz", "15 Hz", "20 Hz", "30 Hz"}));
  // The next opening for another control has the usual rates again.
  f.Bindings().SetLayerCode(f.B, 4, KeyS);
  // The entry for 7 must go again, or it would be offered for controls that never had that rate.
  EXPECT_EQ(f.TurboRates(f.B), QStringList({"[Off]", "5 Hz", "10 Hz", "15 Hz", "20 Hz", "30 Hz"}));
}

TEST(LayerEditingTest, ARateChosenSetsTheLayersTurboShowsOnTheButtonAndIsKept) {
  TUserFolder user;
  TProgramOptions options = TWindowFixture::Options(false);
  // The settings are written to disk further down, so the profiles go into the test's own folder.
  options.ProfilesFolder = (fs::path(user.Path) / "kestrova" / "profiles").string();
  TFakeDialogs dialogs;
  TForm1 w(options, &dialogs);
  w.Launch();
  TGameControl* a = nullptr;
  for (const auto& control : w.Controllers().GamePad->Controls)
    if (control->Name == "A") a = control.get();
  const auto chooseRate = [&](const char* rate) {
    QTest::mousePress(w.ButtonOf(a), Qt::RightButton);
    // The press has already set the submenu up for this control, so the entry can be triggered
    // without opening the submenu.
    QAction* entry = MenuEntry(w.TurboPopup(), rate);
    ASSERT_NE(entry, nullptr) << rate;
    entry->trigger();
    w.AssignmentPopup()->hide();
  };
  chooseRate("15 Hz");
  // The pointer is kept and read again after the later changes, so it relies on the binding
  // staying where it is.
  const TControlBinding* binding = w.Core->Bindings().Find(a);
  EXPECT_EQ(binding->Turbo, 15);
  EXPECT_EQ(w.ButtonOf(a)->text(), QString::fromUtf8("A \u00D715"));
  EXPECT_TRUE(w.ButtonOf(a)->toolTip().contains("15 times a second"));

  QTest::mouseClick(w.LayerChooser().Button(2), Qt::LeftButton);
  // A rate in a layer needs a code there, as Turbo is not offered where a control falls through.
  w.Core->Bindings().SetLayerCode(a, 2, XboxA);
  chooseRate("30 Hz");
  // LayerTurbo starts with layer 1, so index 1 is layer 2. The base's rate is kept apart, in
  // Turbo.
  EXPECT_EQ(binding->LayerTurbo[1], 30);
  EXPECT_EQ(binding->Turbo, 15) << "the base keeps its rate";
  EXPECT_EQ(w.ButtonOf(a)->text(), QString::fromUtf8("Button A \u00D730"));

  w.KeepCurrentSettings();
  std::ifstream in(fs::path(options.ProfilesFolder) / "Default.xml");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // 1966080 is KeyA. The tag ends in ">" and not in "/>" because the layer's element is nested
  // inside it.
  EXPECT_NE(text.find("<Button name=\"A\" value=\"1966080\" turbo=\"15\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<Layer n=\"2\" value=\"8193\" turbo=\"30\""), std::string::npos) << text;

  // Off is stored as a rate of 0, and the button then shows the name alone.
  chooseRate("Off");
  EXPECT_EQ(binding->LayerTurbo[1], 0);
  EXPECT_EQ(w.ButtonOf(a)->text(), "Button A");
  EXPECT_TRUE(dialogs.Errors.isEmpty()) << dialogs.Errors.join(';').toStdString();
}

// A long name gives way to the rate, which always shows.
TEST(LayerEditingTest, ALongNameIsShortenedSoThatTheRateShows) {
  TLayersFixture f;
  // The first button counts as 1, so an offset of 99 gives button 100, whose name is too long to
  // fit beside a rate.
  f.Bindings().SetAssignment(f.A, codes::VJoyButtonFirst + 99);  // "Button 100"
  f.Bindings().SetTurbo(f.A, 0, 30);
  f.Window.ShowCodes();
  TMappingButton* button = f.Button(f.A);
  const QString text = button->text();
  EXPECT_TRUE(text.endsWith(QString::fromUtf8(" \u00D730"))) << text.toStdString();
  QStyleOptionButton option;
  option.initFrom(button);
  // The style gives the area inside the button's frame and padding, which is the width the text
  // really has.
  const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
  EXPECT_LE(button->fontMetrics().horizontalAdvance(text), room) << text.toStdString();
  // The name may be cut, but enough of it has to stay to be recognised. The character looked for
  // next is the ellipsis that marks the cut.
  EXPECT_TRUE(text.startsWith("Butt")) << text.toStdString();
  EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
}

}  // namespace
}  // namespace kestrova
