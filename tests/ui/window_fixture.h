#pragma once
// A window with dialogs that the test answers, and helpers to find its parts.

#include <QApplication>
#include <QStringList>
#include <memory>
#include <ostream>

#include "ui/main_window.h"

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kestrova {

class TFakeDialogs : public IUserDialogs {
 public:
  void ShowError(QWidget*, const QString& text) override { Errors << text; }
  QString SaveFileName(QWidget*, const TFileDialogSpec& spec) override {
    Specs.push_back(spec);
    return NextFile;
  }
  QString OpenFileName(QWidget*, const TFileDialogSpec& spec) override {
    Specs.push_back(spec);
    return NextFile;
  }
  QString ExistingDirectory(QWidget*, const QString& title, const QString& start) override {
    Titles << title;
    Starts << start;
    return NextFolder;
  }

  QStringList Errors, Titles, Starts;
  std::vector<TFileDialogSpec> Specs;
  QString NextFile, NextFolder;
};

struct TWindowFixture {
  explicit TWindowFixture(bool debug = false) : Window(Options(debug), &Dialogs) {}
  static TWindowOptions Options(bool debug) {
    TWindowOptions options;
    options.Debug = debug;
    options.Output = "log:/dev/null";  // devices log too, so every menu entry is there
    return options;
  }
  TFakeDialogs Dialogs;
  TForm1 Window;

  TGameControl* Control(const TController& controller, const std::string& name) const {
    for (const auto& c : controller.Controls)
      if (c->Name == name) return c.get();
    return nullptr;
  }
  AssignmentCode CodeOf(const TGameControl* control) {
    const TControlBinding* binding = Window.ControlBindings.Find(control);
    return binding ? binding->Code : 0xFFFFFFFF;
  }
};

}  // namespace kestrova
