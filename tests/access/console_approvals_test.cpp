// The list of approved consoles on disk: round trip, the user-only file, a broken file kept aside.

#include "access/console_approvals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>
#include <regex>

#include "../settings/temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

const std::string Hash(64, 'a');

TEST(ConsoleApprovalsTest, ChangesAreWrittenAtOnceAndReadBack) {
  TempFolder folder;
  const fs::path file = folder.Path / "sub" / "consoles.xml";  // the folder is made when needed
  {
    TConsoleApprovals approvals(file);
    EXPECT_NO_THROW(approvals.Load());  // no file yet: an empty list
    int changes = 0;
    approvals.SetOnChanged([&] { ++changes; });
    approvals.AddBrowser("192.168.1.23 (Wii U)", Hash);
    approvals.AddAddress("192.168.1.40", "192.168.1.40");
    approvals.AddAddress("192.168.1.40", "again");  // once only
    approvals.AddAddress("fe80::1", "caf\xC3\xA9 <&\"> console");
    EXPECT_EQ(changes, 3);
  }
  TConsoleApprovals approvals(file);
  EXPECT_NO_THROW(approvals.Load());
  const auto list = approvals.List();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Kind, TApprovedConsole::TKind::Browser);
  EXPECT_EQ(list[0].Label, "192.168.1.23 (Wii U)");
  EXPECT_TRUE(std::regex_match(list[0].Approved, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << list[0].Approved;
  EXPECT_EQ(list[2].Label, "caf\xC3\xA9 <&\"> console");
  EXPECT_TRUE(approvals.BrowserApproved(Hash));
  EXPECT_FALSE(approvals.BrowserApproved(std::string(64, 'b')));
  EXPECT_TRUE(approvals.AddressApproved("192.168.1.40"));
  EXPECT_FALSE(approvals.AddressApproved("192.168.1.41"));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  approvals.Remove(1);
  approvals.Remove(7);  // nothing there: nothing happens
  EXPECT_FALSE(approvals.AddressApproved("192.168.1.40"));
  approvals.Clear();
  TConsoleApprovals reread(file);
  EXPECT_NO_THROW(reread.Load());
  EXPECT_TRUE(reread.List().empty());
  // Only the list is left in the folder: no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(ConsoleApprovalsTest, UnreadableFilesAreKeptAsideAndTheListStartsEmpty) {
  struct Case {
    const char* Name;
    const char* Text;
  };
  const Case cases[] = {
      {"not XML", "this is not a list"},
      {"another root", "<?xml version=\"1.0\"?><Setting/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    const fs::path file = folder.Path / "consoles.xml";
    WriteFile(file.string(), c.Text);
    TConsoleApprovals approvals(file);
    try {
      approvals.Load();
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("moved to"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(approvals.List().empty());
    EXPECT_EQ(ReadFile(file.string() + ".broken"), c.Text);
    approvals.AddBrowser("x", Hash);
    EXPECT_EQ(ReadFile(file.string() + ".broken"), c.Text);  // the new list does not replace the old
  }
}

TEST(ConsoleApprovalsTest, EntriesThisVersionCannotUseAreLeftOut) {
  TempFolder folder;
  const fs::path file = folder.Path / "consoles.xml";
  WriteFile(file.string(),
            "<Consoles><Console kind=\"browser\" label=\"short hash\" tokenHash=\"abc\"/>"
            "<Console kind=\"homebrew\" label=\"no address\"/>"
            "<Console kind=\"bluetooth\" label=\"a later kind\"/>"
            "<Console kind=\"homebrew\" label=\"kept\" address=\"10.0.0.2\"/></Consoles>");
  TConsoleApprovals approvals(file);
  EXPECT_NO_THROW(approvals.Load());
  ASSERT_EQ(approvals.List().size(), 1u);
  EXPECT_EQ(approvals.List()[0].Label, "kept");
}

TEST(ConsoleApprovalsTest, AFailedWriteIsReportedAndTheChangeStaysForThisRun) {
  TempFolder folder;
  WriteFile((folder.Path / "blocker").string(), "a file where the folder should be");
  TConsoleApprovals approvals(folder.Path / "blocker" / "consoles.xml");
  EXPECT_THROW(approvals.AddBrowser("x", Hash), std::runtime_error);
  EXPECT_TRUE(approvals.BrowserApproved(Hash));
}

// Another program (a second run with --forget-consoles) changes the file: the running list follows
// it, tells its listeners, and takes its own writes for no news.
TEST(ConsoleApprovalsTest, ChangesByAnotherProgramAreReadAgainOwnWritesAreNot) {
  TempFolder folder;
  const fs::path file = folder.Path / "consoles.xml";
  TConsoleApprovals running(file);
  EXPECT_NO_THROW(running.Load());
  EXPECT_FALSE(running.ReloadIfChanged());
  running.AddBrowser("192.168.1.23 (Wii U)", Hash);
  running.AddAddress("192.168.1.40", "192.168.1.40");
  EXPECT_FALSE(running.ReloadIfChanged());  // its own write

  int revisits = 0, changes = 0;
  running.OnRevisited = [&] { ++revisits; };
  running.SetOnChanged([&] { ++changes; });
  {
    TConsoleApprovals other(file);
    EXPECT_NO_THROW(other.Load());
    other.Remove(0);
  }
  EXPECT_TRUE(running.ReloadIfChanged());
  EXPECT_FALSE(running.BrowserApproved(Hash));
  EXPECT_TRUE(running.AddressApproved("192.168.1.40"));
  EXPECT_EQ(revisits, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(running.ReloadIfChanged());

  // A file that cannot be read approves no one, and is left for the user to look at.
  std::ofstream(file) << "<Consoles><Console kind=";
  try {
    running.ReloadIfChanged();
    ADD_FAILURE() << "read";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("No console is approved"), std::string::npos) << e.what();
  }
  EXPECT_EQ(changes, 2);  // told before the throw
  EXPECT_TRUE(running.List().empty());
  EXPECT_TRUE(fs::exists(file));
  // Gone altogether: the same as an empty list.
  running.AddAddress("192.168.1.41", "192.168.1.41");
  fs::remove(file);
  EXPECT_TRUE(running.ReloadIfChanged());
  EXPECT_TRUE(running.List().empty());
}

TEST(ConsoleApprovalsTest, TheWatchNoticesAChangeOnItsOwn) {
  TempFolder folder;
  const fs::path file = folder.Path / "consoles.xml";
  TConsoleApprovals running(file);
  running.Load();
  running.AddBrowser("192.168.1.23 (Wii U)", Hash);
  std::atomic<int> revisits{0};
  running.OnRevisited = [&] { ++revisits; };
  running.WatchFile(std::chrono::milliseconds(20), [](const std::string&) {});
  TConsoleApprovals(file).Clear();
  for (int i = 0; i < 500 && revisits.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(revisits.load(), 1);
  EXPECT_FALSE(running.BrowserApproved(Hash));
  running.StopWatching();
}

}  // namespace
}  // namespace kestrova
