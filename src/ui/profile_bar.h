#pragma once
// The profile bar, in the side panel below the pages' list so that it stands beside every page:
// the profile in use (choosing another switches to it), new, duplicate, rename, delete, import and
// export, the programs that select the profile, and whether profiles follow the program in front,
// with the reason where they cannot. What the user set is kept in the active profile by the window
// (no Save); the bar goes through the core's calls and shows what the core holds.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/program_core.h"
#include "ui/user_dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace kestrova {

// The programs of a profile as the bar's text shows them, one a line: "game.exe",
// "class:supertuxkart", "Dolphin.exe class:Qt5QWindowIcon".
QString ProgramsText(const std::vector<TProfileProgram>& programs);
// That text read back; blank lines are skipped. The values are checked where they are kept.
std::vector<TProfileProgram> ReadProgramsText(const QString& text);

class TProfileBar : public QWidget {
  Q_OBJECT
 public:
  TProfileBar(TProgramCore& core, IUserDialogs& dialogs, QWidget* parent = nullptr);

  // The profiles with the active one chosen, what can be done with it, and the automatic
  // switching, as the core has them now.
  void ShowProfiles();

  // What the controls do; each says why in a message box when the core refuses.
  void ChooseProfile(const QString& name);
  // New, Duplicate and Import make the new profile the active one.
  void NewProfile();
  void DuplicateProfile();
  void RenameProfile();
  void DeleteProfile();
  void ImportProfile();
  void ExportProfile();
  void EditPrograms();
  void SetAutoSwitch(bool on);

  QComboBox* ProfileBox() const { return Profiles; }
  QPushButton* NewButton() const { return New; }
  QPushButton* DuplicateButton() const { return Duplicate; }
  QPushButton* RenameButton() const { return Rename; }
  QPushButton* DeleteButton() const { return Delete; }
  QPushButton* ImportButton() const { return Import; }
  QPushButton* ExportButton() const { return Export; }
  QPushButton* ProgramsButton() const { return Programs; }
  QCheckBox* AutoSwitchBox() const { return AutoSwitch; }
  // Why the program in front cannot be followed here; hidden while it can.
  QLabel* AutoSwitchProblem() const { return Problem; }

 signals:
  // What was done, for the Messages group.
  void Message(const QString& text);
  // The user turned switching by the program in front on or off (for the preferences).
  void AutoSwitchChosen(bool on);

 private:
  // Runs a call of the core; false, and the reason in a message box, when it throws.
  bool Try(const std::function<void()>& call);
  QString Active() const;

  TProgramCore& Core;
  IUserDialogs& Dialogs;
  QComboBox* Profiles;
  QPushButton* New;
  QPushButton* Duplicate;
  QPushButton* Rename;
  QPushButton* Delete;
  QPushButton* Import;
  QPushButton* Export;
  QPushButton* Programs;
  QCheckBox* AutoSwitch;
  QLabel* Problem;
};

}  // namespace kestrova
