#include "ui/window_main.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "ui/app_style.h"

namespace kestrova {

int ShowStartProblem(int argc, char** argv, const std::string& text) {
  QApplication application(argc, argv);
  QMessageBox::critical(nullptr, QStringLiteral("Kestrova"), QString::fromStdString(text));
  return 1;
}

int RunWindow(int argc, char** argv, const TProgramOptions& options, const TWindowOptions& window,
              TSingleInstance& instance) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrova"));
  // Ties the window to the installed desktop entry (Wayland's app id) and gives it the program's
  // icon where no entry is installed.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.kestrova.Kestrova"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/DATA_APPPNG")));
  std::unique_ptr<TForm1> form;
  try {
    ApplyStyle(application);
    form = std::make_unique<TForm1>(options, nullptr, window);
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Kestrova"), QString::fromStdString(e.what()));
    return 1;
  }
  // Closing the window ends the program unless it went to the tray (the close is refused then, and
  // the tray's menu is a popup, which never counts as a last window).
  try {
    form->Launch();
  } catch (const TOptionError& e) {
    // As the command line's other mistakes end a start.
    QMessageBox::critical(nullptr, QStringLiteral("Kestrova"), QString::fromStdString(e.what()));
    return 2;
  }
  TForm1* shown = form.get();
  instance.OnWake([shown] { QMetaObject::invokeMethod(shown, [shown] { shown->BringToFront(); }, Qt::QueuedConnection); });
  const int code = application.exec();
  instance.OnWake(nullptr);
  return code;
}

}  // namespace kestrova
