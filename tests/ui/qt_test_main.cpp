// GoogleTest main for the window tests: one QApplication for all tests, on the offscreen
// platform with a desktop's screen (1920 x 1080) unless the caller chose another.
#include <gtest/gtest.h>

#include <QApplication>

#include "offscreen_screen.h"
#include "ui/app_style.h"

int main(int argc, char** argv) {
  UseOffscreenScreen("desktop");
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  kestrova::ApplyStyle(application);
  return RUN_ALL_TESTS();
}
