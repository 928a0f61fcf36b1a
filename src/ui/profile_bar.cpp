/*
 * Lists the profiles held by the core and turns clicks into calls on it. An action asks the user
 * for what it needs through Dialogs, makes its core calls inside Try, which turns an exception
 * into a message box, and reports success through the Message signal. The widgets keep no state of
 * their own: after an action that may have changed something, ShowProfiles reads names, active
 * profile and switching back from the core, so a refused change disappears from view. ProgramsText
 * and ReadProgramsText are the two directions of the text edited in EditPrograms, and a change to
 * one has to be matched in the other.
 */
#include "ui/profile_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>
#include <functional>
#include <initializer_list>

#include "ui/greyed_reason.h"

namespace kestrova {

namespace {

// Written by ProgramsText and looked for by ReadProgramsText, so both have to use this one
// constant.
constexpr const char* ClassPrefix = "class:";

QString Quoted(const QString& text) { return QStringLiteral("\"") + text + QStringLiteral("\""); }

}  // namespace

// Empty parts are left out before joining, so an entry with only a class gives
// "class:supertuxkart" without a leading space, which ReadProgramsText recognises by the start of
// the line.
QString ProgramsText(const std::vector<TProfileProgram>& programs) {
  QStringList lines;
  for (const TProfileProgram& program : programs) {
    QStringList parts;
    if (!program.Exe.empty()) parts << QString::fromStdString(program.Exe);
    if (!program.WindowClass.empty()) parts << QString::fromLatin1(ClassPrefix) + QString::fromStdString(program.WindowClass);
    lines << parts.join(QLatin1Char(' '));
  }
  return lines.join(QLatin1Char('\n'));
}

std::vector<TProfileProgram> ReadProgramsText(const QString& text) {
  std::vector<TProfileProgram> programs;
  const QString prefix = QString::fromLatin1(ClassPrefix);
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    // Trimming also takes off a carriage return left by the split, and makes a line of blanks
    // count as empty.
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    TProfileProgram program;
    // A file name may hold spaces: the class is what follows the last " class:" (or a line's start).
    qsizetype at = line.startsWith(prefix) ? 0 : line.lastIndexOf(QLatin1Char(' ') + prefix);
    // Neither a prefix at the start nor one after a space: the whole line is the file name, spaces
    // included.
    if (at < 0) {
      program.Exe = line.toStdString();
    } else {
      // With "Dolphin.exe class:Qt5QWindowIcon" the space is found at 11: left(11) is the file
      // name, and the class starts at 11 + 1 + 6 = 18. With "class:supertuxkart" at is 0, the file
      // name stays empty, and the class starts at 6 because there is no space to step over.
      program.Exe = line.left(at).trimmed().toStdString();
      program.WindowClass = line.mid(at + (at == 0 ? 0 : 1) + prefix.size()).trimmed().toStdString();
    }
    programs.push_back(std::move(program));
  }
  return programs;
}

TProfileBar::TProfileBar(TProgramCore& core, IUserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), Core(core), Dialogs(dialogs) {
  setObjectName("ProfileBar");
  // On the side panel's blue.
  setStyleSheet(QStringLiteral("QLabel#ProfileCaption { color: white; font-weight: bold; }"
                               "QCheckBox { color: white; }"
                               "QLabel#AutoSwitchProblem { color: #ffe0b0; font-size: 11px; }"
                               "QPushButton { padding: 2px 4px; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 6);
  layout->setSpacing(4);
  auto* caption = new QLabel(QStringLiteral("Profile"));
  caption->setObjectName("ProfileCaption");
  layout->addWidget(caption);
  Profiles = new QComboBox;
  Profiles->setObjectName("ComboBoxProfile");
  Profiles->setToolTip(QStringLiteral("The profile in use: its assignments, regions and Motion settings. What you "
                                      "change is kept in it."));
  layout->addWidget(Profiles);

  auto* buttons = new QGridLayout;
  buttons->setSpacing(3);
  // Button is a reference to the member pointer, so the loop below fills in New, Duplicate and the
  // others through this table. The order of the entries is the order of the buttons on the bar.
  const struct {
    QPushButton*& Button;
    const char* Text;
    const char* Name;
    const char* Tip;
    void (TProfileBar::*Action)();
  } rows[] = {
      {New, "New…", "ButtonNewProfile", "A profile with the start-up assignments", &TProfileBar::NewProfile},
      {Duplicate, "Duplicate…", "ButtonDuplicateProfile", "A copy of this profile", &TProfileBar::DuplicateProfile},
      {Rename, "Rename…", "ButtonRenameProfile", "Gives this profile another name", &TProfileBar::RenameProfile},
      {Delete, "Delete", "ButtonDeleteProfile", "Removes this profile and its file", &TProfileBar::DeleteProfile},
      {Import, "Import…", "ButtonImportProfile", "A settings file as a new profile", &TProfileBar::ImportProfile},
      {Export, "Export…", "ButtonExportProfile", "This profile's file, copied where you choose",
       &TProfileBar::ExportProfile},
      {Programs, "Programs…", "ButtonProfilePrograms", "The programs that make this profile active while in front",
       &TProfileBar::EditPrograms},
  };
  // Counts cells of a grid two columns wide: index / 2 is the row and index % 2 the column, so
  // index 4 is row 2, column 0.
  int index = 0;
  for (const auto& row : rows) {
    row.Button = new QPushButton(QString::fromUtf8(row.Text));
    row.Button->setObjectName(row.Name);
    row.Button->setToolTip(QString::fromUtf8(row.Tip));
    const bool wide = row.Button == Programs;
    buttons->addWidget(row.Button, index / 2, index % 2, 1, wide ? 2 : 1);
    index += wide ? 2 : 1;
    // The action is copied into the lambda because the table is a local of this constructor and is
    // gone when a click arrives.
    connect(row.Button, &QPushButton::clicked, this, [this, action = row.Action] { (this->*action)(); });
  }
  layout->addLayout(buttons);
  const QString always = QStringLiteral("Default is always there: it cannot be renamed or deleted.");
  // These two get a reason of their own: ShowProfiles also greys them while Default is active,
  // when the other controls stay usable.
  ExplainWhenGreyed(Rename, always);
  ExplainWhenGreyed(Delete, always);

  // Two lines: the panel is narrow.
  AutoSwitch = new QCheckBox(QStringLiteral("Follow the program\nin front"));
  AutoSwitch->setObjectName("CheckBoxAutoSwitch");
  AutoSwitch->setToolTip(QStringLiteral("A program that a profile names makes that profile active while it is in "
                                        "front; any other program makes Default active."));
  layout->addWidget(AutoSwitch);
  Problem = new QLabel;
  Problem->setObjectName("AutoSwitchProblem");
  Problem->setWordWrap(true);
  Problem->hide();
  layout->addWidget(Problem);

  // QComboBox emits activated only for a choice made by the user, so filling the box in
  // ShowProfiles does not switch profiles.
  connect(Profiles, &QComboBox::activated, this, [this](int at) { ChooseProfile(Profiles->itemText(at)); });
  // Only the user's clicks: ShowProfiles sets the box quietly.
  connect(AutoSwitch, &QCheckBox::clicked, this, [this](bool on) { SetAutoSwitch(on); });
  const QString none = QStringLiteral("There are no profiles in this run (see the Messages).");
  for (QWidget* widget : std::initializer_list<QWidget*>{Profiles, New, Duplicate, Import, Export, Programs, AutoSwitch})
    ExplainWhenGreyed(widget, none);
  // Comes last because it uses the widgets created above.
  ShowProfiles();
}

void TProfileBar::ShowProfiles() {
  const std::vector<std::string> names = Core.ListProfiles();
  const QString active = QString::fromStdString(Core.ActiveProfile());
  {
    // Clearing and refilling would otherwise announce index changes that nobody chose.
    const QSignalBlocker quiet(Profiles);
    Profiles->clear();
    for (const std::string& name : names) Profiles->addItem(QString::fromStdString(name));
    // findText gives -1 for a name that is not in the list, which leaves the box without a choice.
    Profiles->setCurrentIndex(Profiles->findText(active, Qt::MatchExactly));
  }
  // An empty list means that this run has no profiles, and every control of the bar is then
  // disabled.
  const bool any = !names.empty();
  // Compared without regard to case, so the default profile stays protected from renaming and
  // deletion however its name is written.
  const bool isDefault = active.compare(QString::fromLatin1(TProfiles::DefaultName), Qt::CaseInsensitive) == 0;
  for (QWidget* widget : std::initializer_list<QWidget*>{Profiles, New, Duplicate, Import, Export, Programs, AutoSwitch})
    widget->setEnabled(any);
  Rename->setEnabled(any && !isDefault);
  Delete->setEnabled(any && !isDefault);
  {
    const QSignalBlocker quiet(AutoSwitch);
    AutoSwitch->setChecked(Core.AutoSwitching());
  }
  const QString problem = QString::fromStdString(Core.AutoSwitchProblem());
  Problem->setText(problem);
  Problem->setVisible(!problem.isEmpty());
}

QString TProfileBar::Active() const { return QString::fromStdString(Core.ActiveProfile()); }

// The call runs at once, before Try returns, so the lambdas may capture locals by reference. Only
// exceptions derived from std::exception are turned into a message box; others pass through.
// Callers that refresh with ShowProfiles in either case ignore the result.
bool TProfileBar::Try(const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    Dialogs.ShowError(this, QString::fromStdString(e.what()));
    return false;
  }
}

void TProfileBar::ChooseProfile(const QString& name) {
  Try([&] { Core.ActivateProfile(name.toStdString()); });
  // A refused choice shows the profile that stayed.
  ShowProfiles();
}

void TProfileBar::NewProfile() {
  const std::optional<QString> name =
      Dialogs.AskText(this, QStringLiteral("New profile"), QStringLiteral("Name of the new profile:"), {}, false);
  // No value means that the dialog was cancelled, and nothing is changed.
  if (!name) return;
  Try([&] {
    // The name the core returns is used from here on, not the text typed, so the message and the
    // activation speak of the profile as the core knows it.
    const std::string made = Core.CreateProfile(name->toStdString());
    emit Message(QStringLiteral("Profile %1 was made with the start-up assignments.").arg(Quoted(QString::fromStdString(made))));
    // Activation comes after the message: if it throws, the profile has still been made, and
    // ShowProfiles lists it beside the one that stayed active.
    Core.ActivateProfile(made);
  });
  ShowProfiles();
}

void TProfileBar::DuplicateProfile() {
  // Read once before the dialog opens, so the profile named in the question is the one copied,
  // even if another becomes active meanwhile.
  const QString from = Active();
  const std::optional<QString> name =
      Dialogs.AskText(this, QStringLiteral("Duplicate profile"),
                      QStringLiteral("Name of the copy of %1:").arg(Quoted(from)), from + QStringLiteral(" copy"), false);
  if (!name) return;
  Try([&] {
    const std::string made = Core.DuplicateProfile(from.toStdString(), name->toStdString());
    // Both names go into a single arg call, so a "%2" inside a profile's name is not taken for a
    // place to fill in.
    emit Message(QStringLiteral("Profile %1 is a copy of %2.").arg(Quoted(QString::fromStdString(made)), Quoted(from)));
    Core.ActivateProfile(made);
  });
  ShowProfiles();
}

void TProfileBar::RenameProfile() {
  const QString from = Active();
  const std::optional<QString> name = Dialogs.AskText(this, QStringLiteral("Rename profile"),
                                                      QStringLiteral("New name of %1:").arg(Quoted(from)), from, false);
  if (!name) return;
  Try([&] {
    // The old name is the one shown in the question. Unlike New and Duplicate, nothing is
    // activated here.
    const std::string made = Core.RenameProfile(from.toStdString(), name->toStdString());
    emit Message(QStringLiteral("Profile %1 is now %2.").arg(Quoted(from), Quoted(QString::fromStdString(made))));
  });
  ShowProfiles();
}

void TProfileBar::DeleteProfile() {
  // The name is fixed before the question, so the profile that the user agreed to delete is the
  // one that goes.
  const QString name = Active();
  if (!Dialogs.AskYesNo(this, QStringLiteral("Delete the profile %1? Its file is removed, and %2 becomes active.")
                                  .arg(Quoted(name), Quoted(QString::fromLatin1(TProfiles::DefaultName)))))
    return;
  Try([&] {
    Core.DeleteProfile(name.toStdString());
    emit Message(QStringLiteral("Profile %1 was deleted.").arg(Quoted(name)));
  });
  ShowProfiles();
}

void TProfileBar::ImportProfile() {
  const QString file = Dialogs.OpenFileName(
      this, {QStringLiteral("Import a settings file as a profile"), QStringLiteral("xml"), {},
             QStringLiteral("Settings files (*.xml);;All files (*)")});
  // An empty file name means that the dialog was cancelled.
  if (file.isEmpty()) return;
  Try([&] {
    const std::string made = Core.ImportProfile(file.toStdString());
    emit Message(QStringLiteral("%1 was imported as the profile %2.").arg(Quoted(file), Quoted(QString::fromStdString(made))));
    Core.ActivateProfile(made);
  });
  ShowProfiles();
}

void TProfileBar::ExportProfile() {
  const QString name = Active();
  const QString file = Dialogs.SaveFileName(this, {QStringLiteral("Export the profile %1").arg(Quoted(name)),
                                                   QStringLiteral("xml"), name + QStringLiteral(".xml"),
                                                   QStringLiteral("Settings files (*.xml)")});
  if (file.isEmpty()) return;
  // Exporting changes nothing that the bar shows, so there is no ShowProfiles here, and the
  // message appears only when the core did not throw.
  if (Try([&] { Core.ExportProfile(name.toStdString(), file.toStdString()); }))
    emit Message(QStringLiteral("Profile %1 was exported to %2.").arg(Quoted(name), Quoted(file)));
}

void TProfileBar::EditPrograms() {
  const QString name = Active();
  std::vector<TProfileProgram> programs;
  // Stops when the list cannot be read: an empty text in the dialog would look like a profile
  // without programs, and confirming it would replace the real list.
  if (!Try([&] { programs = Core.ProfilePrograms(name.toStdString()); })) return;
  const std::optional<QString> text = Dialogs.AskText(
      this, QStringLiteral("Programs of %1").arg(Quoted(name)),
      QStringLiteral("While one of these programs is in front, %1 is active. One a line: its file name (game.exe), "
                     "class: and its window's class (class:supertuxkart), or both.")
          .arg(Quoted(name)),
      ProgramsText(programs), true);
  if (!text) return;
  Try([&] {
    // The text stands for the complete list and replaces the former one; a text of blank lines
    // gives an empty list.
    Core.SetProfilePrograms(name.toStdString(), ReadProgramsText(*text));
    emit Message(QStringLiteral("The programs of %1 were changed.").arg(Quoted(name)));
  });
  ShowProfiles();
}

void TProfileBar::SetAutoSwitch(bool on) {
  Core.SetAutoSwitch(on);
  emit AutoSwitchChosen(on);
  // Reads the core again because the problem line and the active profile are shown from there, as
  // well as the box itself.
  ShowProfiles();
}

}  // namespace kestrova
