/*
 * Checks how requested names turn into paths inside a media folder, and what name an upload is
 * saved under. The path tests build real folders and links in a TTempFolder, because the verdict
 * depends on where links on disk lead; the UploadFileName tests work on strings alone. A refusal
 * shows as an empty optional, false or an empty string, so callers have to test the result before
 * they use it.
 */
#include "web/media_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_jpeg.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;
using testing::WriteFile;

TEST(ResolveMediaPathTest, NamesInsideTheFolder) {
  TTempFolder temp;
  fs::create_directory(temp.Path / "sub");
  for (const char* name : {"clip.mp4", "with space.jpg", "sub/clip.mp4", "missing.jpg", "./clip.mp4"}) {
    auto path = ResolveMediaPath(temp.Folder(), name);
    ASSERT_TRUE(path.has_value()) << name;
    EXPECT_EQ(path->lexically_normal(), (temp.Path / name).lexically_normal()) << name;
  }
}

TEST(ResolveMediaPathTest, RefusesNamesThatLeaveTheFolder) {
  TTempFolder temp;
  fs::create_directory(temp.Path / "sub");
  // sub/../../x enters sub, steps back to the folder and then one above it, so a look at the first
  // component is not enough. Backslashes, colons and the empty name are refused even where they
  // would not lead out.
  const char* refused[] = {"../secret.txt", "sub/../../x", "..", "/etc/passwd", "C:/Windows/win.ini", "c:x.mp4",
                           "sub\\..\\..\\x", "a\\b.jpg", "", "clip.jpg:stream"};
  for (const char* name : refused) EXPECT_FALSE(ResolveMediaPath(temp.Folder(), name).has_value()) << name;
  // The length is given because a view made from the bare literal would end at the NUL and test
  // the plain name "a".
  EXPECT_FALSE(ResolveMediaPath(temp.Folder(), std::string_view("a\0b.jpg", 7)).has_value());
}

TEST(ResolveMediaPathTest, EmptyFolderResolvesNothing) {
  EXPECT_FALSE(ResolveMediaPath("", "clip.mp4").has_value());
}

TEST(ResolveMediaPathTest, SymbolicLinksMustStayInside) {
  TTempFolder outside;
  TTempFolder media;
  WriteFile(outside.Path / "secret.jpg", "secret");
  WriteFile(media.Path / "real.jpg", "inside");
  fs::create_symlink(outside.Path / "secret.jpg", media.Path / "leak.jpg");
  fs::create_directory_symlink(outside.Path, media.Path / "out");
  fs::create_symlink(media.Path / "real.jpg", media.Path / "alias.jpg");
  EXPECT_FALSE(ResolveMediaPath(media.Folder(), "leak.jpg").has_value());
  EXPECT_FALSE(ResolveMediaPath(media.Folder(), "out/secret.jpg").has_value());
  // new.jpg does not exist, so the refusal has to come from out, the linked folder on the way to
  // it.
  EXPECT_FALSE(ResolveMediaPath(media.Folder(), "out/new.jpg").has_value());
  EXPECT_TRUE(ResolveMediaPath(media.Folder(), "alias.jpg").has_value());
}

TEST(ResolveMediaPathTest, AFolderWithASimilarPrefixIsNotInside) {
  TTempFolder temp;
  fs::create_directory(temp.Path / "media");
  fs::create_directory(temp.Path / "media2");
  fs::create_symlink(temp.Path / "media2", temp.Path / "media" / "next");
  // As plain text the path of media2 begins with the path of media, so the comparison has to end
  // at a whole path component.
  EXPECT_FALSE(ResolveMediaPath((temp.Path / "media").string() + "/", "next/x.jpg").has_value());
}

TEST(ResolveMediaPathTest, NamesAndFoldersThatAreNoUtf8ResolveNothing) {
  TTempFolder temp;
  // Such a file can be there (it is never listed): it is not served either.
  WriteFile(temp.Path / "\xff.jpg", "x");
  // In turn: a byte UTF-8 never uses, a lead byte without its continuation bytes, an overlong "/"
  // and an encoded surrogate.
  for (const char* name : {"\xff.jpg", "caf\xe9.jpg", "\xc0\xaf.jpg", "sub/\xed\xa0\x80.jpg"})
    EXPECT_FALSE(ResolveMediaPath(temp.Folder(), name).has_value()) << name;
  EXPECT_FALSE(ResolveMediaPath(temp.Folder() + "\xff/", "x.jpg").has_value());
  EXPECT_FALSE(ResolveExistingMediaPath(temp.Folder(), "\xff.jpg").has_value());
}

TEST(ResolveExistingMediaPathTest, OnlyWhatExistsUnderExactlyThatName) {
  TTempFolder outside;
  TTempFolder media;
  WriteFile(outside.Path / "secret.jpg", "secret");
  fs::create_directory(media.Path / "sub");
  WriteFile(media.Path / "sub" / "clip.mp4", "inside");
  WriteFile(media.Path / "real.jpg", "inside");
  fs::create_symlink(media.Path / "real.jpg", media.Path / "alias.jpg");
  fs::create_symlink(outside.Path / "secret.jpg", media.Path / "leak.jpg");
  fs::create_directory_symlink(outside.Path, media.Path / "out");
  // alias.jpg comes back under its own name, not as real.jpg, and sub/ keeps its trailing slash,
  // since paths with and without it compare unequal.
  for (const char* name : {"real.jpg", "alias.jpg", "sub", "sub/clip.mp4", "./sub//clip.mp4", "sub/"}) {
    const auto path = ResolveExistingMediaPath(media.Folder(), name);
    ASSERT_TRUE(path.has_value()) << name;
    EXPECT_EQ(path->lexically_normal(), (media.Path / name).lexically_normal()) << name;
  }
  for (const char* name : {"missing.jpg", "sub/missing.mp4", "missing/clip.mp4", "leak.jpg", "out/secret.jpg",
                           "REAL.JPG", "real.jpg.", "real.jpg ", "../secret.jpg"})
    EXPECT_FALSE(ResolveExistingMediaPath(media.Folder(), name).has_value()) << name;
}

TEST(LeadsInsideTest, ByTheFinalPathOfWhatExistsOnTheWay) {
  TTempFolder outside;
  TTempFolder media;
  fs::create_directory(media.Path / "sub");
  fs::create_directory_symlink(outside.Path, media.Path / "out");
  fs::create_directory_symlink(media.Path / "sub", media.Path / "in");
  fs::create_symlink(outside.Path / "missing.jpg", media.Path / "dangling.jpg");
  std::error_code ec;
  const fs::path real = fs::canonical(media.Path, ec);
  ASSERT_FALSE(ec);
  // Targets that do not exist yet: judged by their deepest existing folder.
  for (const char* name : {"new.jpg", "sub/new.jpg", "missing/deeper/new.jpg", "in/new.jpg", "dangling.jpg"})
    EXPECT_TRUE(LeadsInside(real, media.Path / name)) << name;
  for (const char* name : {"out", "out/new.jpg", "out/missing/new.jpg"})
    EXPECT_FALSE(LeadsInside(real, media.Path / name)) << name;
  EXPECT_FALSE(LeadsInside(fs::path(), media.Path / "new.jpg"));
  // The folder itself is a link here: in leads to sub, so the two match only once the folder is
  // resolved as well.
  EXPECT_TRUE(StaysInsideFolder(media.Path / "in", media.Path / "sub" / "x.jpg"));
}

TEST(UploadFileNameTest, TakesTheLastComponent) {
  struct TCase {
    const char* Sent;
    const char* Saved;
  };
  const TCase cases[] = {
      {"shot.jpg", "shot.jpg"},
      {"C:\\Users\\me\\Pictures\\shot.jpg", "shot.jpg"},
      {"/home/me/shot.jpg", "shot.jpg"},
      {"../../etc/cron.d/x", "x"},
      {"dir/", ""},
      {"..", ""},
      {".", ""},
      {"", ""},
      {"a:b.jpg", ""},
      {"what?.jpg", ""},
      {"pipe|.jpg", ""},
      {"new\nline.jpg", ""},
      {"caf\xc3\xa9.jpg", "caf\xc3\xa9.jpg"},
      {"caf\xe9.jpg", ""},          // Latin-1, not UTF-8
      {"\xc0\xafetc.jpg", ""},      // overlong encoding
  };
  for (const auto& c : cases) EXPECT_EQ(UploadFileName(c.Sent), c.Saved) << c.Sent;
}

// Windows drops trailing dots and spaces: "a.jpg." would be saved as, and overwrite, a.jpg there.
TEST(UploadFileNameTest, TrailingDotsAndSpacesAreDropped) {
  struct TCase {
    const char* Sent;
    const char* Saved;
  };
  const TCase cases[] = {
      {"a.jpg.", "a.jpg"}, {"a.jpg ", "a.jpg"}, {"a.jpg. . ", "a.jpg"}, {"dir/a.jpg..", "a.jpg"},
      {"a .jpg", "a .jpg"}, {" a.jpg", " a.jpg"}, {"...", ""}, {". .", ""}, {"  ", ""}, {".. ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UploadFileName(c.Sent), c.Saved) << c.Sent;
}

// A device name reaches the device on Windows and saves nothing: the file keeps a safe name.
TEST(UploadFileNameTest, WindowsDeviceNamesGetAnUnderscore) {
  // The part before the first dot decides, whatever its case and with spaces before that dot
  // ignored, so nul.tar.gz and "CON .jpg" count. The bytes \xc2\xb9 and \xc2\xb3 are superscript 1
  // and 3, which Windows takes as port digits.
  for (const char* name : {"CON", "con", "CON.jpg", "NUL.jpg", "nul.tar.gz", "PRN.txt", "Aux.png", "AUX", "COM1",
                           "com9.jpg", "COM0.jpg", "LPT1.jpg", "lpt5", "CON .jpg", "nul  .jpg", "CONIN$.jpg",
                           "conout$", "COM\xc2\xb9.jpg", "LPT\xc2\xb3"}) {
    EXPECT_EQ(UploadFileName(name), std::string("_") + name) << name;
  }
  EXPECT_EQ(UploadFileName("CON.jpg."), "_CON.jpg");
  EXPECT_EQ(UploadFileName("C:\\dir\\nul.jpg"), "_nul.jpg");
  // Near misses stay unchanged: COM10 has two digits, and \xc2\xb4 is an accent sharing its first
  // byte with the superscript digits.
  for (const char* name : {"CONSOLE.jpg", "icon.jpg", "COM10.jpg", "LPT.jpg", "com.jpg", "null.jpg", "_CON.jpg",
                           " CON.jpg", "auxiliary", "COM\xc2\xb4.jpg", "prn1.jpg"}) {
    EXPECT_EQ(UploadFileName(name), name) << name;
  }
}

}  // namespace
}  // namespace kestrova
