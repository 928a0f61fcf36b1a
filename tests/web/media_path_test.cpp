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
  const char* refused[] = {"../secret.txt", "sub/../../x", "..", "/etc/passwd", "C:/Windows/win.ini", "c:x.mp4",
                           "sub\\..\\..\\x", "a\\b.jpg", "", "clip.jpg:stream"};
  for (const char* name : refused) EXPECT_FALSE(ResolveMediaPath(temp.Folder(), name).has_value()) << name;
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
  EXPECT_FALSE(ResolveMediaPath(media.Folder(), "out/new.jpg").has_value());
  EXPECT_TRUE(ResolveMediaPath(media.Folder(), "alias.jpg").has_value());
}

TEST(ResolveMediaPathTest, AFolderWithASimilarPrefixIsNotInside) {
  TTempFolder temp;
  fs::create_directory(temp.Path / "media");
  fs::create_directory(temp.Path / "media2");
  fs::create_symlink(temp.Path / "media2", temp.Path / "media" / "next");
  EXPECT_FALSE(ResolveMediaPath((temp.Path / "media").string() + "/", "next/x.jpg").has_value());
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

}  // namespace
}  // namespace kestrova
