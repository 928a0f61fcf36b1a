#pragma once
// A window with dialogs that the test answers, and helpers to find its parts.

#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTextDocument>
#include <filesystem>
#include <QStringList>
#include <QTcpServer>
#include <QUdpSocket>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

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
  bool AskYesNo(QWidget*, const QString& text) override {
    Questions << text;
    return NextAnswer;
  }
  // Each answer in turn; cancelled once they are used up.
  std::optional<QString> AskText(QWidget*, const QString& title, const QString& label, const QString& text,
                                 bool) override {
    Prompts << title + ": " + label + " [" + text + "]";
    if (Texts.empty()) return std::nullopt;
    std::optional<QString> answer = Texts.front();
    Texts.erase(Texts.begin());
    return answer;
  }

  QStringList Errors, Titles, Starts, Questions, Prompts;
  std::vector<std::optional<QString>> Texts;
  bool NextAnswer = false;
  std::vector<TFileDialogSpec> Specs;
  QString NextFile, NextFolder;
};

// A user folder of the program's own for each window, so that approved consoles do not carry over
// from one test to the next.
struct TUserFolder {
  TUserFolder() {
    QByteArray pattern = QDir::temp().filePath("kestrova-ui-XXXXXX").toLocal8Bit();
    Path = mkdtemp(pattern.data());
    setenv("XDG_CONFIG_HOME", Path.c_str(), 1);
  }
  ~TUserFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string Path;
};

// What a label shows, as plain text on one line: rich text and line breaks taken out.
inline QString ShownText(const QLabel* label) {
  QTextDocument document;
  document.setHtml(label->text());
  return document.toPlainText().simplified();
}

// A port for a test to type into the port field, which takes no 0. It lies below the kernel's
// range for automatic ports, so no bind to port 0 and no outgoing connection elsewhere can take
// it between this choice and the start. Tests running side by side begin at their own process
// id; a port some program holds on purpose is passed over.
inline quint16 UnassignedPort() {
  unsigned automaticFrom = 32768;  // Linux's default; Windows' range begins at 49152
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  if (unsigned from = 0; range >> from && from > 11000) automaticFrom = from;
  const unsigned first = 10000, span = automaticFrom - first;
  static unsigned next = static_cast<unsigned>(QCoreApplication::applicationPid()) * 7919u;
  for (int tries = 0; tries < 100; ++tries) {
    const auto port = static_cast<quint16>(first + next++ % span);
    QUdpSocket udp;
    QTcpServer tcp;
    if (udp.bind(QHostAddress::AnyIPv4, port) && tcp.listen(QHostAddress::AnyIPv4, port)) return port;
  }
  return 0;
}

// A menu's visible entries as the user reads them, a separator as "-".
inline QStringList VisibleTexts(const QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions())
    if (action->isVisible()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// A menu's entry by its text, or null.
inline QAction* MenuEntry(const QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

// Shows the window and each page and tab once, as a user looking around does: the layouts place
// the widgets of a page when it is first shown. Ends on the settings page.
inline void ShowEveryPage(TForm1& window) {
  window.show();
  QListWidget* menu = window.SideMenu().List();
  for (int row = 0; row < menu->count(); ++row) {
    menu->setCurrentRow(row);
    QCoreApplication::processEvents();
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
      if (!tabs->isVisible()) continue;
      for (int tab = tabs->count() - 1; tab >= 0; --tab) {
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
      }
    }
  }
  menu->setCurrentRow(0);
  QCoreApplication::processEvents();
}

struct TWindowFixture {
  explicit TWindowFixture(bool debug = false) : Window(Options(debug), &Dialogs) {}
  static TProgramOptions Options(bool debug) {
    TProgramOptions options;
    options.Debug = debug;
    options.Output = "log:/dev/null";  // devices log too, so every menu entry is there
    return options;
  }
  TUserFolder UserFolder;
  TFakeDialogs Dialogs;
  TForm1 Window;

  TGameControl* Control(const TController& controller, const std::string& name) const {
    for (const auto& c : controller.Controls)
      if (c->Name == name) return c.get();
    return nullptr;
  }
  AssignmentCode CodeOf(const TGameControl* control) {
    const TControlBinding* binding = Window.Core->Bindings().Find(control);
    return binding ? binding->Code : 0xFFFFFFFF;
  }
};

}  // namespace kestrova
