#pragma once
// The program's own look: a Qt style sheet built into the program, applied before any window.

#include <QString>
#include <stdexcept>

class QApplication;

namespace kestrova {

// Throws std::runtime_error with the text to show when the sheet is missing or lacks the parts
// the window relies on. sheetPath: the built-in sheet unless a test passes another.
void ApplyStyle(QApplication& application, const QString& sheetPath = QStringLiteral(":/DATA_STYLE"));

// The version shown on the settings page.
QString VersionText();

// Makes the built-in resources (style, pictures, logo) available; safe to call more than once.
void InitUiResources();

}  // namespace kestrova
