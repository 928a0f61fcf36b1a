#pragma once
// The message boxes and file dialogs the window shows, behind one interface so tests can answer
// them.

#include <QString>
#include <optional>

class QWidget;

namespace kestrova {

struct TFileDialogSpec {
  QString Title;
  QString DefaultSuffix;  // without the dot
  QString ProposedName;
  QString Filter;
};

class IUserDialogs {
 public:
  virtual ~IUserDialogs() = default;
  // An error message box with an OK button.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // The chosen file, or empty when cancelled. Save asks before overwriting; open accepts only
  // existing files.
  virtual QString SaveFileName(QWidget* parent, const TFileDialogSpec& spec) = 0;
  virtual QString OpenFileName(QWidget* parent, const TFileDialogSpec& spec) = 0;
  // The chosen folder, or empty when cancelled.
  virtual QString ExistingDirectory(QWidget* parent, const QString& title, const QString& start) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
  // A text to type, starting from text (several lines when multiline); nothing when cancelled.
  virtual std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label,
                                         const QString& text, bool multiline) = 0;
};

class TQtUserDialogs final : public IUserDialogs {
 public:
  void ShowError(QWidget* parent, const QString& text) override;
  QString SaveFileName(QWidget* parent, const TFileDialogSpec& spec) override;
  QString OpenFileName(QWidget* parent, const TFileDialogSpec& spec) override;
  QString ExistingDirectory(QWidget* parent, const QString& title, const QString& start) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
  std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label, const QString& text,
                                 bool multiline) override;
};

}  // namespace kestrova
