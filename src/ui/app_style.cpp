#include "ui/app_style.h"

#include <QApplication>
#include <QFile>

static void InitKestrovaUiResources() { Q_INIT_RESOURCE(ui); }

namespace kestrova {

void InitUiResources() {
  static const bool done = [] {
    InitKestrovaUiResources();
    return true;
  }();
  (void)done;
}

void ApplyStyle(QApplication& application, const QString& sheetPath) {
  InitUiResources();
  QFile file(sheetPath);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Resource DATA_STYLE not found");
  const QString sheet = QString::fromUtf8(file.readAll());
  // Tool bars are drawn without border lines and side-menu items show their pictures; a sheet
  // without these rules is not ours.
  if (!sheet.contains(QStringLiteral("[styleLookup=\"toolbarstyle\"]")))
    throw std::runtime_error("Style was changed, resource 'toolbarstyle' is missing!");
  if (!sheet.contains(QStringLiteral("[styleLookup=\"listboxitemstyle\"]")))
    throw std::runtime_error("Style was changed, resource 'listboxitemstyle' is missing!");
  application.setStyle(QStringLiteral("Fusion"));
  application.setStyleSheet(sheet);
}

QString VersionText() { return QStringLiteral("Version " KESTROVA_VERSION); }

}  // namespace kestrova
