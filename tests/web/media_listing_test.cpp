/*
 * Checks the folder listings and the JSON made from them without a server. ListVideos and
 * ListImages take a folder and return an optional list: no value stands for an invalid folder, an
 * empty list for one where nothing fits. The list then goes to VideosJson or ImagesJson, and the
 * tests compare the finished text, so names, order and optional fields are checked together.
 * ReadJpegSize is also tested on its own, with the frame header pushed far into the file.
 */
#include "web/media_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_jpeg.h"
#include "web/jpeg_size.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::MakeJpeg;
using testing::TTempFolder;
using testing::WriteFile;

// Not the usual video/mp4, so the expected text shows that VideosJson takes the type from the
// function it is given.
std::string Mp4Type(std::string_view) { return "video/mpeg"; }

TEST(ListVideosTest, Mp4FilesWithTheirTracks) {
  TTempFolder temp;
  WriteFile(temp.Path / "clip.mp4", std::string(1234, 'v'));
  WriteFile(temp.Path / "clip.vtt", "WEBVTT\n");
  WriteFile(temp.Path / "Other.MP4", "12345");
  WriteFile(temp.Path / "Other.vtt", "WEBVTT\n");  // looked up as "Other.vtt"
  // From here on nothing may be listed: another extension, a name with a leading dot, a folder
  // named like a video and a file one level down.
  WriteFile(temp.Path / "movie.webm", "w");
  WriteFile(temp.Path / ".hidden.mp4", "h");
  fs::create_directory(temp.Path / "folder.mp4");
  fs::create_directory(temp.Path / "sub");
  WriteFile(temp.Path / "sub" / "deep.mp4", "d");

  auto videos = ListVideos(temp.Folder());
  ASSERT_TRUE(videos.has_value());
  // Capitals come first in the list: "O" is 0x4F and "c" is 0x63, so Other.MP4 stands before
  // clip.mp4.
  EXPECT_EQ(VideosJson(*videos, Mp4Type),
            "{\"videos\":[{\"name\":\"Other.MP4\",\"size\":5,\"mimeType\":\"video/mpeg\",\"textTrackFilename\":"
            "\"Other.vtt\"},{\"name\":\"clip.mp4\",\"size\":1234,\"mimeType\":\"video/mpeg\",\"textTrackFilename\":"
            "\"clip.vtt\"}]}");
}

TEST(ListVideosTest, TrackOnlyWhenTheFileExists) {
  TTempFolder temp;
  WriteFile(temp.Path / "a.mp4", "");
  // A folder named like the track does not count as one. The empty video is still listed, with
  // size 0.
  fs::create_directory(temp.Path / "a.vtt");
  auto videos = ListVideos(temp.Folder());
  ASSERT_TRUE(videos.has_value());
  EXPECT_EQ(VideosJson(*videos, Mp4Type), "{\"videos\":[{\"name\":\"a.mp4\",\"size\":0,\"mimeType\":\"video/mpeg\"}]}");
}

TEST(ListVideosTest, InvalidFolders) {
  TTempFolder temp;
  WriteFile(temp.Path / "file", "x");
  EXPECT_FALSE(ListVideos("").has_value());
  EXPECT_FALSE(ListVideos(temp.Folder() + "missing/").has_value());
  EXPECT_FALSE(ListVideos((temp.Path / "file").string()).has_value());
  // A valid folder without videos is no error: the list exists and is empty.
  auto empty = ListVideos(temp.Folder());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(VideosJson(*empty, Mp4Type), "{\"videos\":[]}");
}

TEST(ListImagesTest, ReadableJpegsOnly) {
  TTempFolder temp;
  const std::string shot = MakeJpeg(64, 48);
  WriteFile(temp.Path / "shot.jpg", shot);
  WriteFile(temp.Path / "Big.JPG", MakeJpeg(320, 200, 1));
  WriteFile(temp.Path / "fake.jpg", "this is no picture at all");
  WriteFile(temp.Path / "empty.jpg", "");
  // Begins like a JPEG but stops before its size can be read, so the start of the file alone does
  // not get it listed.
  WriteFile(temp.Path / "cut.jpg", shot.substr(0, 20));
  // This file and the next hold valid JPEG data and are left out for their extensions.
  WriteFile(temp.Path / "other.jpeg", shot);
  WriteFile(temp.Path / "pic.png", shot);

  auto images = ListImages(temp.Folder());
  ASSERT_TRUE(images.has_value());
  EXPECT_EQ(ImagesJson(*images), "{\"images\":[{\"name\":\"Big.JPG\",\"size\":" +
                                     std::to_string(fs::file_size(temp.Path / "Big.JPG")) +
                                     ",\"width\":320,\"height\":200},{\"name\":\"shot.jpg\",\"size\":" +
                                     std::to_string(shot.size()) + ",\"width\":64,\"height\":48}]}");
}

TEST(ListImagesTest, LinksLeadingOutAreNotListed) {
  TTempFolder outside;
  TTempFolder media;
  WriteFile(outside.Path / "secret.jpg", MakeJpeg(8, 8));
  // The link has a fitting name and leads to a valid JPEG, so the place it leads to is the one
  // reason to leave it out.
  fs::create_symlink(outside.Path / "secret.jpg", media.Path / "leak.jpg");
  auto images = ListImages(media.Folder());
  ASSERT_TRUE(images.has_value());
  EXPECT_TRUE(images->empty());
}

TEST(ReadJpegSizeTest, HeaderBeyondTheFirstPiece) {
  TTempFolder temp;
  // An application segment of nearly 64 KiB before the frame header, twice.
  std::string jpeg = MakeJpeg(33, 17);
  std::string filler = "\xFF\xE1";
  filler += static_cast<char>(0xFF);
  filler += static_cast<char>(0xF0);
  // The length field 0xFFF0 counts its own two bytes, so 65520 - 2 = 65518 bytes follow it. With
  // the two marker bytes a segment takes 65522.
  filler += std::string(0xFFF0 - 2, 'x');
  // Offset 2 is right after the two-byte start marker, which has to stay first. The frame header
  // moves back by 2 * 65522 = 131044 bytes.
  jpeg.insert(2, filler + filler);
  WriteFile(temp.Path / "exif.jpg", jpeg);
  auto size = ReadJpegSize(temp.Path / "exif.jpg");
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->Width, 33);
  EXPECT_EQ(size->Height, 17);
  EXPECT_FALSE(ReadJpegSize(temp.Path / "missing.jpg").has_value());

  // Sixteen such segments put the header past the first megabyte: the file is left out.
  std::string far = MakeJpeg(33, 17);
  // Inserting at offset 2 each time keeps the start marker in front and moves the header back by
  // 16 * 65522 = 1048352 bytes.
  for (int i = 0; i < 16; ++i) far.insert(2, filler);
  WriteFile(temp.Path / "far.jpg", far);
  EXPECT_FALSE(ReadJpegSize(temp.Path / "far.jpg").has_value());
}

TEST(MediaJsonTest, AnswersAndEscapes) {
  EXPECT_EQ(DeletedJson("shot.jpg"), "{\"images\":[{\"shot.jpg\":true}]}");
  EXPECT_EQ(ErrorJson("Invalid Directory", "Invalid directory, select a valid Media Folder in Kestrova."),
            "{\"errors\":[{\"status\":\"500\",\"title\":\"Invalid Directory\",\"detail\":\"Invalid directory, "
            "select a valid Media Folder in Kestrova.\"}]}");
  // The file name is used as a JSON key here, and it needs the same escapes as a value.
  EXPECT_EQ(DeletedJson("a\"b\\c\n.jpg"), "{\"images\":[{\"a\\\"b\\\\c\\n.jpg\":true}]}");
}

}  // namespace
}  // namespace kestrova
