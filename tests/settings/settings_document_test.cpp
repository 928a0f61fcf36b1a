/*
 * Checks the XML layer under the settings: building a document, reading typed values from it,
 * refusing bad files and saving. Accessors on a document return small wrappers over its nodes, and
 * reaching an element that is not there creates it, so the calls themselves shape the text.
 * Structural faults are reported while loading, but a bad attribute value is reported only when
 * that value is read. The saving tests compare the folder before and after, because a save must
 * either replace the file completely or leave the old one as it was.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "settings/settings_document.h"
#include "temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Compares the whole text, so indentation, attribute order, escaping and number format are all
// fixed here. For example 40.0f is written as "40", 20.5f as "20.5", and the ampersand in the name
// as "&amp;".
TEST(SettingsDocument, WritesDeclarationIndentAndElementOrder) {
  TSettingsDocument document = NewSettingsDocument();
  TXMLKestrovaType setting = document.Setting();
  setting.SetOs("Windows");
  TXMLWiiUGamePadType pad = setting.WiiUGamePad();
  TXMLButtonType home = pad.Button().Add();
  home.SetName("HOME");
  home.SetValue(2293760);
  TXMLBoxType box = pad.Screen().Add();
  box.SetName("Jump & run");
  box.SetValue(-1);
  box.SetEnabled(true);
  box.Rect().SetLeft(20.5f);
  box.Rect().SetTop(40.0f);
  box.Rect().SetRight(120.5f);
  box.Rect().SetBottom(140.0f);
  // A Button added after the Screen was reached still lands after it: order is creation order.
  TXMLWiiRemoteType remote = setting.WiiRemotes().Add();
  remote.SetOrder(1);
  TXMLExtensionType nunchuk = remote.Extensions().Add();
  nunchuk.SetType("Nunchuk");
  TXMLButtonType z = nunchuk.Button().Add();
  z.SetName("Z");
  z.SetValue(0);
  // The result is unused on purpose: reaching the list is enough to create the empty GCControllers
  // element expected below.
  setting.GCControllers();
  // The returned item gets an order and no buttons, so it is written as a self-closing element.
  setting.WiiUProControllers().Add().SetOrder(4);

  EXPECT_EQ(document.ToText(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<Setting os=\"Windows\">\n"
            "  <WiiUGamePad>\n"
            "    <Button name=\"HOME\" value=\"2293760\" />\n"
            "    <Screen>\n"
            "      <Box name=\"Jump &amp; run\" value=\"-1\" enabled=\"true\">\n"
            "        <Rect left=\"20.5\" top=\"40\" right=\"120.5\" bottom=\"140\" />\n"
            "      </Box>\n"
            "    </Screen>\n"
            "  </WiiUGamePad>\n"
            "  <WiiRemotes>\n"
            "    <WiiRemote order=\"1\">\n"
            "      <Extensions>\n"
            "        <Extension type=\"Nunchuk\">\n"
            "          <Button name=\"Z\" value=\"0\" />\n"
            "        </Extension>\n"
            "      </Extensions>\n"
            "    </WiiRemote>\n"
            "  </WiiRemotes>\n"
            "  <GCControllers />\n"
            "  <WiiUProControllers>\n"
            "    <WiiUProController order=\"4\" />\n"
            "  </WiiUProControllers>\n"
            "</Setting>\n");
}

TEST(SettingsDocument, AccessorsReuseTheFirstChildAndListsCountAddAndIterate) {
  TSettingsDocument document = NewSettingsDocument();
  TXMLKestrovaType setting = document.Setting();
  EXPECT_EQ(setting.WiiRemotes().Count(), 0);
  for (int order = 1; order <= 3; ++order) setting.WiiRemotes().Add().SetOrder(order);
  EXPECT_EQ(setting.WiiRemotes().Count(), 3);
  // Item counts from 0 while the order attribute starts at 1, so index 2 holds order 3.
  EXPECT_EQ(setting.WiiRemotes().Item(2).Order(), 3);
  int expected = 1;
  for (TXMLWiiRemoteType remote : setting.WiiRemotes()) EXPECT_EQ(remote.Order(), expected++);
  // Shows that the loop really ran three times; an empty iteration would leave this at 1 and pass
  // the check inside the loop.
  EXPECT_EQ(expected, 4);
  // With three items the last valid index is 2. Going past the end throws and does not add an
  // item.
  EXPECT_THROW(setting.WiiRemotes().Item(3), TSettingsError);
  // Only one WiiRemotes element however often it is reached.
  EXPECT_EQ(std::distance(setting.XmlNode().children("WiiRemotes").begin(),
                          setting.XmlNode().children("WiiRemotes").end()),
            1);
}

// A file may leave out any of the containers. Reading one then gives a count of 0 instead of an
// error, so callers need no check for presence.
TEST(SettingsDocument, ReadsMissingContainersAsEmpty) {
  TSettingsDocument document = ParseSettingsText("<Setting os=\"Windows\"/>", "test");
  TXMLKestrovaType setting = document.Setting();
  EXPECT_EQ(setting.Os(), "Windows");
  EXPECT_EQ(setting.WiiUGamePad().Button().Count(), 0);
  EXPECT_EQ(setting.WiiUGamePad().Screen().Count(), 0);
  EXPECT_EQ(setting.WiiRemotes().Count(), 0);
  EXPECT_EQ(setting.GCControllers().Count(), 0);
  EXPECT_EQ(setting.WiiUProControllers().Count(), 0);
}

// The text starts with a UTF-8 byte order mark, uses CRLF line ends and holds an attribute and an
// element the reader does not know; none of these may stop the load. The first Box has values that
// must convert, the second has values that must not.
TEST(SettingsDocument, ReadsTypedAttributes) {
  TSettingsDocument document = ParseSettingsText(
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<Setting os=\"Windows\" other=\"ignored\">\r\n"
      "  <WiiUGamePad><Unknown/><Screen>\r\n"
      "    <Box name=\"R\xC3\xA9gion\" value=\"-1\" enabled=\"TRUE\"><Rect left=\" 1.5 \" top=\"\" right=\"inf\" /></Box>\r\n"
      "    <Box name=\"b\" value=\"x\" enabled=\"maybe\"><Rect left=\"1,5\"/></Box>\r\n"
      "  </Screen></WiiUGamePad>\r\n"
      "</Setting>\r\n",
      "test");
  TXMLScreenType screen = document.Setting().WiiUGamePad().Screen();
  // Fatal on failure, because Item throws for an index that is not there.
  ASSERT_EQ(screen.Count(), 2);
  TXMLBoxType first = screen.Item(0);
  EXPECT_EQ(first.Name(), "R\xC3\xA9gion");
  EXPECT_EQ(first.Value(), -1);
  // "TRUE" counts as true, so the case of a boolean does not matter.
  EXPECT_TRUE(first.Enabled());
  // Spaces around a number are dropped: " 1.5 " reads as 1.5.
  EXPECT_EQ(first.Rect().Left(), 1.5);
  EXPECT_EQ(first.Rect().Top(), 0.0);
  EXPECT_TRUE(std::isinf(first.Rect().Right()));
  EXPECT_EQ(first.Rect().Bottom(), 0.0);  // missing reads as empty, and empty as 0

  TXMLBoxType second = screen.Item(1);
  EXPECT_THROW(second.Value(), TSettingsConversionError);
  EXPECT_THROW(second.Enabled(), TSettingsConversionError);
  // The decimal separator is a point whatever the locale of the user, so "1,5" is an error and not
  // 1 or 1.5.
  EXPECT_THROW(second.Rect().Left(), TSettingsConversionError);
}

// The path in the message has to lead a user to one element among several alike, so it adds the
// order or the name attribute in brackets where the element has one. A value that is present but
// wrong and a value that is absent get different wording.
TEST(SettingsDocument, ConversionErrorsNameTheTextAttributeAndElement) {
  TSettingsDocument document = ParseSettingsText(
      "<Setting><WiiRemotes><WiiRemote order=\"2\"><Button name=\"A\" value=\"abc\"/><Button name=\"B\"/>"
      "</WiiRemote></WiiRemotes></Setting>",
      "test");
  TXMLButtonTypeList buttons = document.Setting().WiiRemotes().Item(0).Button();
  try {
    buttons.Item(0).Value();
    // FAIL returns from the test, so the second half runs only if the first one threw.
    FAIL() << "no error";
  } catch (const TSettingsConversionError& e) {
    EXPECT_STREQ(e.what(),
                 "Settings file: 'abc' is not an integer (attribute \"value\" of "
                 "Setting/WiiRemotes/WiiRemote[order=\"2\"]/Button[name=\"A\"]).");
  }
  try {
    buttons.Item(1).Value();
    FAIL() << "no error";
  } catch (const TSettingsConversionError& e) {
    EXPECT_STREQ(e.what(),
                 "Settings file: attribute \"value\" of Setting/WiiRemotes/WiiRemote[order=\"2\"]/"
                 "Button[name=\"B\"] is missing; it must be an integer.");
  }
}

struct BadFileCase {
  const char* Label;
  std::string Text;
  // A part of the expected message, searched for as a substring, so the text around it may vary.
  std::string MessagePart;
};

TEST(SettingsDocument, RefusesFilesThatAreNotSettingsWithAClearMessage) {
  std::string deep;
  // 200000 open tags would exhaust the stack of a parser that goes one call deeper for each level.
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  std::string deepClosed = "<Setting>";
  // With Setting itself this makes 101 nested levels, well formed but over the limit of 64, so
  // depth is the one reason to refuse it.
  for (int i = 0; i < 100; ++i) deepClosed += "<a>";
  for (int i = 0; i < 100; ++i) deepClosed += "</a>";
  deepClosed += "</Setting>";
  // Grows past 6 MB, over the limit of 4 MB. It is closed properly further down, so that size is
  // its only fault.
  std::string huge = "<Setting os=\"Windows\"><WiiUGamePad>";
  while (huge.size() < 6 * 1024 * 1024) huge += "<Button name=\"A\" value=\"1\"/>\n";
  huge += "</WiiUGamePad></Setting>";

  const BadFileCase cases[] = {
      {"empty", "", "No document element found"},
      {"not xml", "hello", "No document element found"},
      {"unclosed", "<Setting os=\"Windows\">\n  <WiiUGamePad>\n", "line 2, column 16: Start-end tags mismatch"},
      {"bad attribute", "<Setting os=Windows/>", "line 1, column 13: Error parsing element attribute"},
      {"mismatch", "<Setting>\n<A></B></Setting>", "line 2, column 6: Start-end tags mismatch"},
      {"wrong root", "<?xml version=\"1.0\"?><Settings os=\"Windows\"/>",
       "is not a settings file: its root element is <Settings>, expected <Setting>."},
      {"root case", "<setting os=\"Windows\"/>", "its root element is <setting>"},
      {"deep unclosed", "<Setting>" + deep, "Start-end tags mismatch"},
      {"deep closed", deepClosed, "nested more than 64 levels deep"},
      {"huge", huge, "is too large (more than 4 MB)"},
  };
  TempFolder folder;
  for (const BadFileCase& c : cases) {
    // One file name serves all the cases; each case writes its text there before loading.
    const std::string path = folder.File("bad.xml");
    WriteFile(path, c.Text);
    try {
      LoadSettingsDocument(path);
      // Not fatal, unlike FAIL, so the remaining cases still run.
      ADD_FAILURE() << c.Label << ": loaded";
    } catch (const TSettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.MessagePart), std::string::npos) << c.Label << ": " << e.what();
      // The message should also name the file, which is checked for every case but the oversized
      // one.
      if (std::string(c.Label) != "huge") {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.Label << ": " << e.what();
      }
    }
  }
}

TEST(SettingsDocument, MissingFileOrFolderFailsWithTheReason) {
  TempFolder folder;
  try {
    LoadSettingsDocument(folder.File("none.xml"));
    FAIL();
  } catch (const TSettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  // A folder exists and can be opened on Linux, so it needs a message of its own rather than a
  // read error.
  try {
    LoadSettingsDocument(folder.Path.string());
    FAIL();
  } catch (const TSettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("it is a folder"), std::string::npos) << e.what();
  }
}

TEST(SettingsDocument, SavedFileLoadsBackAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder.File("Settings.xml");
  WriteFile(path, "old");
  // Owner-only access, which differs from what a new file usually gets. It shows below whether the
  // save carried the permissions over to the written file.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  TSettingsDocument document = NewSettingsDocument();
  document.Setting().SetOs("Windows");
  TXMLButtonType a = document.Setting().WiiUGamePad().Button().Add();
  a.SetName("A");
  a.SetValue(-1);
  document.SaveToFile(path);

  // Reading the bytes back shows that the file holds the same text as ToText and nothing of the
  // old content.
  EXPECT_EQ(ReadFile(path), document.ToText());
  TSettingsDocument back = LoadSettingsDocument(path);
  EXPECT_EQ(back.Setting().WiiUGamePad().Button().Item(0).Value(), -1);
  // The mask drops the set-id and sticky bits, leaving the read, write and execute bits to
  // compare.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder.Path)) {
    (void)entry;
    ++files;
  }
  // Settings.xml alone; a second entry would be a leftover of the save.
  EXPECT_EQ(files, 1);
}

TEST(SettingsDocument, SavingOntoALinkWritesTheFileItPointsTo) {
  TempFolder folder;
  fs::create_directory(folder.Path / "real");
  WriteFile(folder.File("real/Settings.xml"), "old");
  // A relative target is resolved from the folder of the link, not from the working directory of
  // the test.
  fs::create_symlink("real/Settings.xml", folder.Path / "link.xml");   // relative
  fs::create_symlink(folder.Path / "link.xml", folder.Path / "chain.xml");  // a link to a link
  fs::create_symlink("real/new.xml", folder.Path / "dangling.xml");   // its file is made
  TSettingsDocument document = NewSettingsDocument();
  for (const char* name : {"chain.xml", "dangling.xml"}) {
    SCOPED_TRACE(name);
    document.SaveToFile(folder.File(name));
    // symlink_status looks at the link itself. If the save had put a regular file in place of the
    // link, this would be false.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.Path / name)));
  }
  // The link in the middle of the chain must stay a link too, so the whole chain has to be
  // followed to its end.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.Path / "link.xml")));
  EXPECT_EQ(ReadFile(folder.File("real/Settings.xml")), document.ToText());
  EXPECT_EQ(ReadFile(folder.File("real/new.xml")), document.ToText());
}

TEST(SettingsDocument, FailedSaveLeavesTheOldFileIntact) {
  TempFolder folder;
  TSettingsDocument document = NewSettingsDocument();
  document.Setting().SetOs("Windows");

  // A folder in the way of the file name: the folder and what it holds stay.
  const std::string inTheWay = folder.File("InTheWay.xml");
  fs::create_directory(inTheWay);
  // A folder with something in it also shows that the save does not clear the way by deleting.
  WriteFile(inTheWay + "/keep.txt", "keep");
  try {
    document.SaveToFile(inTheWay);
    FAIL() << "saved over a folder";
  } catch (const TSettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot save the settings file"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(inTheWay + "/keep.txt"), "keep");

  // A folder that does not exist.
  EXPECT_THROW(document.SaveToFile(folder.File("missing/Settings.xml")), TSettingsError);
  // A folder nobody may create files in (holds for root too).
  EXPECT_THROW(document.SaveToFile("/proc/kestrova-Settings.xml"), TSettingsError);

  // A write-protected folder with an old file in it.
  const std::string locked = folder.File("locked");
  fs::create_directory(locked);
  const std::string old = locked + "/Settings.xml";
  WriteFile(old, "<Setting os=\"Windows\"/>");
  // Read and execute allow listing and entering the folder, but not creating or renaming entries
  // in it.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  if (geteuid() != 0) {  // root writes anyway
    EXPECT_THROW(document.SaveToFile(old), TSettingsError);
    EXPECT_EQ(ReadFile(old), "<Setting os=\"Windows\"/>");
  }
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder.Path)) {
    (void)entry;
    ++files;
  }
  // Counts the top level only: InTheWay.xml and locked. The missing folder must not have been
  // created by the failed save.
  EXPECT_EQ(files, 2) << "temporary file left behind";
}

}  // namespace
}  // namespace kestrova
