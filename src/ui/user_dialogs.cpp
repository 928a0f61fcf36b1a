#include "ui/user_dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace kestrova {

namespace {

// Message boxes carry the program's name, so the user knows which program is speaking.
const QString BoxTitle = QStringLiteral("Kestrova");

QString RunFileDialog(QWidget* parent, const TFileDialogSpec& spec, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, spec.Title);
  dialog.setAcceptMode(mode);
  // A file to save may not exist yet, so AnyFile accepts a new name.
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Added only to a name typed without a suffix: "notes" with "txt" becomes "notes.txt".
  dialog.setDefaultSuffix(spec.DefaultSuffix);
  dialog.setNameFilter(spec.Filter);
  dialog.selectFile(spec.ProposedName);
  // Overwrite confirmation is on by default for save dialogs.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

void TQtUserDialogs::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, BoxTitle, text, QMessageBox::Ok);
}

QString TQtUserDialogs::SaveFileName(QWidget* parent, const TFileDialogSpec& spec) {
  return RunFileDialog(parent, spec, QFileDialog::AcceptSave);
}

QString TQtUserDialogs::OpenFileName(QWidget* parent, const TFileDialogSpec& spec) {
  return RunFileDialog(parent, spec, QFileDialog::AcceptOpen);
}

QString TQtUserDialogs::ExistingDirectory(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start);
}

bool TQtUserDialogs::AskYesNo(QWidget* parent, const QString& text) {
  // No is the default button, so pressing Enter without reading does not agree; an answer other
  // than Yes returns false.
  return QMessageBox::question(parent, BoxTitle, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> TQtUserDialogs::AskText(QWidget* parent, const QString& title, const QString& label,
                                               const QString& text, bool multiline) {
  bool ok = false;
  const QString typed = multiline ? QInputDialog::getMultiLineText(parent, title, label, text, &ok)
                                  : QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
  if (!ok) return std::nullopt;
  return typed;
}

}  // namespace kestrova
