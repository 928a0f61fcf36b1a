// GoogleTest main for the window tests: one QApplication for all tests, on the offscreen
// platform unless the caller chose another.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/app_style.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  kestrova::ApplyStyle(application);
  return RUN_ALL_TESTS();
}
