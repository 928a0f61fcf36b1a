// Files by UTF-8 name, the exclusive create and the durable replace, on the real file system of
// each platform (under Wine for Windows).

#include "system/file_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "system/utf8_path.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Each test works in a folder of its own, so Names() lists just what the test and the functions it
// calls have put there. That is how a forgotten temporary file is noticed.
class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    Folder = fs::temp_directory_path() / ("kestrova-files-" + std::to_string(random()));
    fs::create_directories(Folder);
  }
  void TearDown() override {
    // With an error_code a failed removal is ignored instead of throwing out of the clean-up.
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  // Goes through OpenFile, so names outside ASCII take the same route as in the functions tested
  // here. A file that cannot be opened gives "<missing>", which keeps it apart from an empty file,
  // which gives "".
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
  // The names in Folder, sorted.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(Utf8FromPath(entry.path().filename()));
    // A directory is listed in no particular order, so without sorting the comparisons with fixed
    // lists could fail by chance.
    std::sort(names.begin(), names.end());
    return names;
  }
  void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  fs::path Folder;
};

TEST_F(FileAccessTest, NewFileIsCreatedOnceAndNeverOpensAnExistingOne) {
  const fs::path path = Folder / "shot.jpg";
  TNewFile first = CreateNewFile(path);
  ASSERT_EQ(first.Result, TNewFile::TResult::Created);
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
  for (const bool temporary : {false, true}) {
    SCOPED_TRACE(temporary);
    const fs::path path = Folder / "no such folder" / "x.jpg";
    try {
      temporary ? CreateTemporaryFile(path, false) : CreateNewFile(path);
      ADD_FAILURE() << "created";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()), "");
    }
  }
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(FileAccessTest, TwoCreatesAtOnceGetOneFile) {
  const fs::path path = Folder / "race.jpg";
  std::atomic<int> created{0};
  // Checking for the file first and creating it afterwards would now and then let both threads
  // through. Exactly one winner needs a create that itself fails on an existing name.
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
    ASSERT_EQ(file.Result, TNewFile::TResult::Created);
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
  // A successful call need not reset errno, so without this a value left by earlier code could
  // satisfy the check below.
  errno = 0;
  EXPECT_EQ(OpenFile(Folder / "missing.txt", "rb"), nullptr);
  EXPECT_NE(errno, 0);
}

TEST_F(FileAccessTest, ReplaceGivesTheNameToANewFileInOneStep) {
  const fs::path path = Folder / "consoles.txt";
  Write(path, "old");
  // A second name of the old file keeps the old text: the file was replaced, not written over.
  std::error_code ec;
  fs::create_hard_link(path, Folder / "old-link.txt", ec);
  ReplaceFileContent(path, "new text", true);
  EXPECT_EQ(Read(path), "new text");
  // Not every file system has hard links. Where making one failed, only the new content can be
  // checked.
  if (!ec) {
    EXPECT_EQ(Read(Folder / "old-link.txt"), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"consoles.txt", "old-link.txt"}));
  }
  ReplaceFileContent(Folder / "fresh.txt", "", true);  // a file that was not there, empty
  EXPECT_EQ(Read(Folder / "fresh.txt"), "");
}

TEST_F(FileAccessTest, AFailedReplaceThrowsAndLeavesEverythingAsItWas) {
  fs::create_directory(Folder / "in the way");
  Write(Folder / "in the way" / "keep.txt", "keep");
  // A file cannot take over the name of a folder, but a temporary file could well be made beside
  // it. The list of names at the end shows that none stays.
  EXPECT_THROW(ReplaceFileContent(Folder / "in the way", "text", false), std::runtime_error);
  EXPECT_EQ(Read(Folder / "in the way" / "keep.txt"), "keep");
  // Here the folder itself is missing, so there is no place beside the target for a temporary file
  // either.
  EXPECT_THROW(ReplaceFileContent(Folder / "no such folder" / "x.txt", "text", false), std::runtime_error);
  EXPECT_EQ(Names(), std::vector<std::string>{"in the way"}) << "temporary file left behind";
}

TEST_F(FileAccessTest, RenameDurablyReplacesTheTargetAlsoByABareName) {
  Write(Folder / "a.tmp", "new");
  Write(Folder / "a.txt", "old");
  EXPECT_NO_THROW(RenameDurably(Folder / "a.tmp", Folder / "a.txt"));
  EXPECT_EQ(Read(Folder / "a.txt"), "new");
  EXPECT_THROW(RenameDurably(Folder / "missing.tmp", Folder / "a.txt"), std::runtime_error);
  EXPECT_EQ(Read(Folder / "a.txt"), "new");
  // A name without a folder ("--save-settings my.xml") lives in the current folder.
  const fs::path here = fs::current_path();
  fs::current_path(Folder);
  Write("b.tmp", "bare");
  std::string reason;
  try {
    RenameDurably("b.tmp", "b.txt");
  } catch (const std::exception& e) {
    reason = e.what();
  }
  fs::current_path(here);
  EXPECT_EQ(reason, "");
  EXPECT_EQ(Read(Folder / "b.txt"), "bare");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FileAccessTest, FlushToDiskWritesWhatIsBuffered) {
  TNewFile file = CreateNewFile(Folder / "flushed.txt");
  ASSERT_EQ(file.Result, TNewFile::TResult::Created);
  std::fputs("buffered", file.Stream);
  EXPECT_EQ(Read(Folder / "flushed.txt"), "");  // still in the stream's buffer
  EXPECT_NO_THROW(FlushToDisk(file.Stream));
  EXPECT_EQ(Read(Folder / "flushed.txt"), "buffered");
  std::fclose(file.Stream);
}

#ifndef _WIN32
TEST_F(FileAccessTest, FlushToDiskReportsWhatCouldNotBeWrittenOrSynced) {
  // /dev/full takes no data; /dev/null takes it but cannot be synced (only fsync says so).
  for (const char* device : {"/dev/full", "/dev/null"}) {
    SCOPED_TRACE(device);
    std::FILE* stream = OpenFile(device, "wb");
    ASSERT_NE(stream, nullptr);
    std::fputs("text", stream);
    EXPECT_THROW(FlushToDisk(stream), std::runtime_error);
    std::fclose(stream);
  }
}

TEST_F(FileAccessTest, AFlushThatFailsIsAFailedReplace) {
  const fs::path path = Folder / "preferences.txt";
  Write(path, "old");
  // Less than the stream's buffer: nothing reaches the file before the flush, which then fails.
  const std::string text(600, 'x');
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  // Only the soft limit is lowered, because an ordinary process cannot raise its hard limit again.
  // Of the 600 bytes at most 100 fit, so the write cannot complete.
  limit.rlim_cur = 100;
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it leaves
  // the write to fail with an error that the code can report.
  const auto handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::string reason;
  try {
    ReplaceFileContent(path, text, true);
  } catch (const std::runtime_error& e) {
    reason = e.what();
  }
  // Limit and handler go back before the checks, since the limit holds for every file this process
  // writes, including a test report.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, handler);
  EXPECT_NE(reason, "") << "saved past the size limit";
  // The name may pass to the new file only after its flush has worked, so the old text must still
  // be there.
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"preferences.txt"}) << "temporary file left behind";
}

TEST_F(FileAccessTest, ReplaceSetsOrKeepsThePermissions) {
  const fs::path path = Folder / "settings.xml";
  Write(path, "old");
  // This is mode 0640, which is neither the usual default 0644 nor the owner-only 0600, so each
  // outcome below can be told from the others.
  const auto userChoice = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(path, userChoice, fs::perm_options::replace);
  // A replacement is a new file with permissions of its own, so with false the old file's bits
  // have to be carried over to it. With true, below, 0640 is narrowed to 0600.
  ReplaceFileContent(path, "kept", false);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, userChoice);
  ReplaceFileContent(path, "owner only", true);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}
#endif

}  // namespace
}  // namespace kestrova
