#include "ui/app_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace kestrova {
namespace {

TEST(AppStyleTest, TheBuiltInSheetIsApplied) {
  auto& application = *static_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NO_THROW(ApplyStyle(application));
  EXPECT_TRUE(application.styleSheet().contains("toolbarstyle"));
  EXPECT_EQ(VersionText(), "Version 0.13.0");
}

TEST(AppStyleTest, ASheetWithoutOurPartsIsRefused) {
  auto& application = *static_cast<QApplication*>(QCoreApplication::instance());
  const QString before = application.styleSheet();
  QTemporaryDir dir;
  const struct {
    const char* Sheet;
    const char* Error;
  } cases[] = {
      {"QWidget { color: red; }", "Style was changed, resource 'toolbarstyle' is missing!"},
      {"QWidget[styleLookup=\"toolbarstyle\"] { border: none; }",
       "Style was changed, resource 'listboxitemstyle' is missing!"},
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath("style.qss");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.Sheet);
    file.close();
    try {
      ApplyStyle(application, path);
      ADD_FAILURE() << "accepted " << c.Sheet;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
  }
  EXPECT_THROW(ApplyStyle(application, dir.filePath("missing.qss")), std::runtime_error);
  EXPECT_EQ(application.styleSheet(), before);
}

}  // namespace
}  // namespace kestrova
