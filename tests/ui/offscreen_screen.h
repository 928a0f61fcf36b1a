#pragma once
// The window tests' screen: Qt's offscreen platform with a screen described in tests/ui/screens,
// unless the caller chose a platform. Called before the application is made.

#include <QByteArray>
#include <QtGlobal>

#ifndef KESTROVA_TEST_SCREENS
#error "KESTROVA_TEST_SCREENS names the folder of the screen descriptions"
#endif

inline void UseOffscreenScreen(const char* name) {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + KESTROVA_TEST_SCREENS + "/" + name + ".json");
}
