/*
 * Checks how a finished upload gets a name that nothing else holds. The tests write content to a
 * temporary file, then MoveToUniqueName tries the wanted name and its numbered variants until one
 * is free. The result carries both path and number, so a caller can start its next search after
 * the last hit. Tests use real temporary folders and count the entries to prove that no temporary
 * file stays behind.
 */
#include "web/unique_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "system/file_access.h"
#include "test_jpeg.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TTempFolder;
using testing::WriteFile;

// Writes content to a temporary file beside target, then names it as an upload is named.
TUniqueFile SaveUniqueFile(const fs::path& target, std::string_view content, unsigned firstNumber = 0) {
  // The temporary file lies in the target's own folder, so naming it needs no copy between file
  // systems.
  const TNewFile file = CreateTemporaryFile(target.parent_path() / ".upload", false);
  std::fwrite(content.data(), 1, content.size(), file.Stream);
  // Closing flushes the buffered bytes, so the content is complete before the file appears under
  // its final name.
  std::fclose(file.Stream);
  return MoveToUniqueName(file.Path, target, firstNumber);
}

size_t Entries(const fs::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(NumberedFileNameTest, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(NumberedFileName("/m/shot.jpg", 1), fs::path("/m/shot (1).jpg"));
  // Only the last extension counts, so the number lands between .tar and .gz. Without an extension
  // it goes at the end.
  EXPECT_EQ(NumberedFileName("/m/archive.tar.gz", 12), fs::path("/m/archive.tar (12).gz"));
  EXPECT_EQ(NumberedFileName("/m/README", 3), fs::path("/m/README (3)"));
}

TEST(SaveUniqueFileTest, SameNameThreeTimes) {
  TTempFolder temp;
  const fs::path target = temp.Path / "shot.jpg";
  EXPECT_EQ(SaveUniqueFile(target, "one").Path, target);
  EXPECT_EQ(SaveUniqueFile(target, "two").Path, temp.Path / "shot (1).jpg");
  EXPECT_EQ(SaveUniqueFile(target, "three").Path, temp.Path / "shot (2).jpg");
  EXPECT_EQ(ReadFile(temp.Path / "shot.jpg"), "one");
  EXPECT_EQ(ReadFile(temp.Path / "shot (1).jpg"), "two");
  EXPECT_EQ(ReadFile(temp.Path / "shot (2).jpg"), "three");
  EXPECT_EQ(Entries(temp.Path), 3u);  // no temporary file is left
}

TEST(SaveUniqueFileTest, NeverWritesOverAndGoesOnPastOneHundred) {
  TTempFolder temp;
  WriteFile(temp.Path / "shot.jpg", "original");
  // Takes numbers 1 to 100 besides the plain name, which leaves 101 as the first free one.
  for (unsigned i = 1; i <= 100; ++i) WriteFile(NumberedFileName(temp.Path / "shot.jpg", i), "taken");
  EXPECT_EQ(SaveUniqueFile(temp.Path / "shot.jpg", "new").Path, temp.Path / "shot (101).jpg");
  EXPECT_EQ(ReadFile(temp.Path / "shot.jpg"), "original");
  EXPECT_EQ(ReadFile(temp.Path / "shot (100).jpg"), "taken");
}

TEST(SaveUniqueFileTest, NamesTakenByFoldersOrLinksAreSkipped) {
  TTempFolder temp;
  TTempFolder other;
  fs::create_directory(temp.Path / "shot.jpg");
  // A check that follows links would call this name free, because the link's target does not
  // exist.
  fs::create_symlink(other.Path / "target.jpg", temp.Path / "shot (1).jpg");  // dangling link
  EXPECT_EQ(SaveUniqueFile(temp.Path / "shot.jpg", "x").Path, temp.Path / "shot (2).jpg");
  EXPECT_FALSE(fs::exists(other.Path / "target.jpg"));
}

TEST(SaveUniqueFileTest, TheSearchStartsWhereTheCallerSays) {
  TTempFolder temp;
  const fs::path target = temp.Path / "x.jpg";
  const TUniqueFile first = SaveUniqueFile(target, "a");
  EXPECT_EQ(first.Number, 0u);
  // The next free number is known: nothing before it is tried, and a name free again stays unused.
  const TUniqueFile second = SaveUniqueFile(target, "b", first.Number + 1);
  EXPECT_EQ(second.Path, temp.Path / "x (1).jpg");
  EXPECT_EQ(second.Number, 1u);
  fs::remove(target);
  // The plain name is free again, yet the search starts at 2 and must not go back to it.
  EXPECT_EQ(SaveUniqueFile(target, "c", second.Number + 1).Path, temp.Path / "x (2).jpg");
}

TEST(SaveUniqueFileTest, WithoutAFreeNameTheTemporaryFileGoes) {
  TTempFolder temp;
  WriteFile(temp.Path / "pending.tmp", "content");
  // The folder nope does not exist, so no number can help: the search must end with an exception.
  EXPECT_THROW(MoveToUniqueName(temp.Path / "pending.tmp", temp.Path / "nope" / "shot.jpg"), std::runtime_error);
  EXPECT_EQ(Entries(temp.Path), 0u);
}

TEST(SaveUniqueFileTest, ConcurrentSavesGetDifferentFiles) {
  TTempFolder temp;
  constexpr int kThreads = 8;
  std::vector<fs::path> saved(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread writes only its own element of a vector that is not resized, so no lock is
    // needed. The results are read after the joins.
    threads.emplace_back([&, i] {
      const std::string content = "file " + std::to_string(i);
      saved[i] = SaveUniqueFile(temp.Path / "shot.jpg", content).Path;
    });
  }
  for (auto& t : threads) t.join();
  std::set<fs::path> distinct(saved.begin(), saved.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(ReadFile(saved[i]), "file " + std::to_string(i));
}

}  // namespace
}  // namespace kestrova
