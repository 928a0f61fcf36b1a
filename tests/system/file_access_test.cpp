// Files by UTF-8 name and the exclusive create, on the real file system of each platform (under
// Wine for Windows).

#include "system/file_access.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <string>

#include "system/utf8_path.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    Folder = fs::temp_directory_path() / ("kestrova-files-" + std::to_string(random()));
    fs::create_directories(Folder);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  std::string Read(const fs::path& path) {
    std::FILE* file = OpenFile(path, "rb");
    if (!file) return "<missing>";
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
  }
  fs::path Folder;
};

TEST_F(FileAccessTest, NewFileIsCreatedOnceAndNeverOpensAnExistingOne) {
  const fs::path path = Folder / "shot.jpg";
  TNewFile first = CreateNewFile(path);
  ASSERT_EQ(first.Result, TNewFile::TResult::Created) << first.Error;
  ASSERT_NE(first.Stream, nullptr);
  std::fputs("first", first.Stream);
  std::fclose(first.Stream);

  const TNewFile second = CreateNewFile(path);
  EXPECT_EQ(second.Result, TNewFile::TResult::NameTaken);
  EXPECT_EQ(second.Stream, nullptr);
  EXPECT_EQ(Read(path), "first");  // untouched, not truncated

  fs::create_directory(Folder / "folder.jpg");
  EXPECT_EQ(CreateNewFile(Folder / "folder.jpg").Result, TNewFile::TResult::NameTaken);
}

TEST_F(FileAccessTest, MissingFolderFailsWithTheSystemsReason) {
  const TNewFile file = CreateNewFile(Folder / "no such folder" / "x.jpg");
  EXPECT_EQ(file.Result, TNewFile::TResult::Failed);
  EXPECT_EQ(file.Stream, nullptr);
  EXPECT_FALSE(file.Error.empty());
}

TEST_F(FileAccessTest, TwoCreatesAtOnceGetOneFile) {
  const fs::path path = Folder / "race.jpg";
  std::atomic<int> created{0};
  auto create = [&] {
    TNewFile file = CreateNewFile(path);
    if (file.Result == TNewFile::TResult::Created) {
      ++created;
      std::fclose(file.Stream);
    }
  };
  std::thread a(create), b(create);
  a.join();
  b.join();
  EXPECT_EQ(created.load(), 1);
}

TEST_F(FileAccessTest, Utf8NamesReachTheFileSystemUnchanged) {
  for (const char* name : {"caf\xC3\xA9.jpg", "\xE7\x94\xBB\xE5\x83\x8F.jpg", "smile \xF0\x9F\x98\x80.jpg", "plain.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path path = Folder / PathFromUtf8(name);
    TNewFile file = CreateNewFile(path);
    ASSERT_EQ(file.Result, TNewFile::TResult::Created) << file.Error;
    std::fputs(name, file.Stream);
    std::fclose(file.Stream);
    EXPECT_EQ(Read(path), name);
    // The folder lists the name exactly as it was given.
    bool listed = false;
    for (const auto& entry : fs::directory_iterator(Folder))
      if (Utf8FromPath(entry.path().filename()) == name) listed = true;
    EXPECT_TRUE(listed);
    EXPECT_EQ(Utf8FromPath(path.filename()), name);
  }
}

TEST_F(FileAccessTest, OpenFileReportsAMissingFile) {
  errno = 0;
  EXPECT_EQ(OpenFile(Folder / "missing.txt", "rb"), nullptr);
  EXPECT_NE(errno, 0);
}

}  // namespace
}  // namespace kestrova
