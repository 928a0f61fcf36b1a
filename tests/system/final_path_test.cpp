// Where a name really leads, on the real file system of each platform (under Wine for Windows).

#include "system/final_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

class FinalPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    Folder = fs::temp_directory_path() / ("kestrova-final-" + std::to_string(random()));
    fs::create_directories(Folder / "sub");
    std::ofstream(Folder / "shot.jpg", std::ios::binary) << "picture";
    std::error_code ec;
    Real = FinalPath(Folder, ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  fs::path Folder, Real;
};

TEST_F(FinalPathTest, AnExistingFileOrFolderByItsAbsoluteName) {
  EXPECT_TRUE(Real.is_absolute()) << Real;
  std::error_code ec;
  EXPECT_EQ(FinalPath(Folder / "shot.jpg", ec), Real / "shot.jpg");
  EXPECT_FALSE(ec);
  EXPECT_EQ(FinalPath(Folder / "sub" / ".." / "shot.jpg", ec), Real / "shot.jpg");
  EXPECT_EQ(FinalPath(Folder / "sub", ec), Real / "sub");
  EXPECT_FALSE(ec);
}

TEST_F(FinalPathTest, NothingOfThatNameIsNoSuchFile) {
  for (const fs::path& path : {Folder / "missing.jpg", Folder / "missing" / "x.jpg"}) {
    std::error_code ec;
    EXPECT_EQ(FinalPath(path, ec), fs::path()) << path;
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << path << ": " << ec.message();
  }
}

TEST_F(FinalPathTest, StoredNamesOfWhatExists) {
  EXPECT_EQ(StoredName(Folder, "shot.jpg"), fs::path("shot.jpg"));
  EXPECT_EQ(StoredName(Folder, "sub"), fs::path("sub"));
  EXPECT_FALSE(StoredName(Folder, "missing.jpg").has_value());
  EXPECT_FALSE(StoredName(Folder / "missing", "shot.jpg").has_value());
}

#ifdef _WIN32
// A short name, another case, trailing dots and spaces reach shot.jpg; its stored name says so.
TEST_F(FinalPathTest, OtherWindowsNamesOfAFileGiveItsOwn) {
  for (const char* name : {"SHOT.JPG", "Shot.jpg", "shot.jpg.", "shot.jpg ", "shot.jpg. ."}) {
    std::error_code ec;
    EXPECT_EQ(FinalPath(Folder / name, ec), Real / "shot.jpg") << name;
    EXPECT_EQ(StoredName(Folder, name), fs::path("shot.jpg")) << name;
  }
  // Wildcards name no entry.
  for (const char* name : {"*.jpg", "sho?.jpg", "shot<", "\"shot.jpg\""})
    EXPECT_FALSE(StoredName(Folder, name).has_value()) << name;
}

// A device is no file: CON and NUL open, but lie in no folder.
TEST_F(FinalPathTest, DevicesAreNoFiles) {
  for (const char* name : {"NUL", "nul.jpg", "CON.jpg"}) {
    std::error_code ec;
    EXPECT_EQ(FinalPath(Folder / name, ec), fs::path()) << name;
    EXPECT_TRUE(ec) << name;
    EXPECT_NE(ec, std::errc::no_such_file_or_directory) << name;
  }
}
#else
// Links are followed to the end; a link whose target is missing has no final path.
TEST_F(FinalPathTest, LinksAreFollowed) {
  fs::create_symlink(Folder / "shot.jpg", Folder / "alias.jpg");
  fs::create_directory_symlink(Folder / "sub", Folder / "link");
  fs::create_symlink("alias.jpg", Folder / "chain.jpg");
  fs::create_symlink(Folder / "gone.jpg", Folder / "dangling.jpg");
  std::error_code ec;
  EXPECT_EQ(FinalPath(Folder / "alias.jpg", ec), Real / "shot.jpg");
  EXPECT_EQ(FinalPath(Folder / "chain.jpg", ec), Real / "shot.jpg");
  EXPECT_EQ(FinalPath(Folder / "link", ec), Real / "sub");
  EXPECT_EQ(FinalPath(Folder / "dangling.jpg", ec), fs::path());
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  // The entry itself: a link has its own name, dangling or not.
  EXPECT_EQ(StoredName(Folder, "dangling.jpg"), fs::path("dangling.jpg"));
  EXPECT_EQ(StoredName(Folder, "link"), fs::path("link"));
}
#endif

}  // namespace
}  // namespace kestrova
