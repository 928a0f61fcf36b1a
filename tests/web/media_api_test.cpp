// The media API through the real server on a loopback port, against a temporary media folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "intake/circular_buffer.h"
#include "raw_http_client.h"
#include "test_jpeg.h"
#include "web/media_handlers.h"
#include "web/unique_file.h"
#include "web/web_data_module.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::MakeJpeg;
using testing::RawRequest;
using testing::ReadFile;
using testing::TRawAnswer;
using testing::TTestClient;
using testing::TTempFolder;
using testing::WriteFile;

// The bare boundary, as the Content-Type header names it. In the body a delimiter has "--" before
// it, and the closing one has "--" after it as well.
const std::string kBoundary = "----KestrovaFormBoundaryq1w2e3";

// Gives each test a fresh folder and a running server of its own. Most requests travel over a real
// socket, so parsing, routing and file work are tested together.
class MediaApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module.SetMediaFolder(Media.Path.string());
    // Port 0 lets the system pick a free port, so tests do not collide; LocalPort tells which one
    // it was.
    Module.HTTPServer.Start(0);
  }

  // extraHeaders goes in as it is, so a header passed here must end with its own CRLF, as in
  // "Range: bytes=4-\r\n". "Connection: close" asks the server to end the connection after the
  // answer.
  TRawAnswer Get(const std::string& target, const std::string& extraHeaders = "") {
    return RawRequest(Module.HTTPServer.LocalPort(),
                      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "Connection: close\r\n\r\n");
  }
  TRawAnswer Delete(const std::string& target) {
    return RawRequest(Module.HTTPServer.LocalPort(),
                      "DELETE " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  }
  // Content-Length is counted from the body string, so binary content with NUL bytes goes out
  // whole.
  TRawAnswer Post(const std::string& target, const std::string& contentType, const std::string& body) {
    return RawRequest(Module.HTTPServer.LocalPort(), "POST " + target +
                                                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
                                                         "\r\nContent-Length: " + std::to_string(body.size()) +
                                                         "\r\nConnection: close\r\n\r\n" + body);
  }
  // A form as a browser sends it: parts of (field, file name or null, content).
  static std::string Form(std::initializer_list<std::tuple<const char*, const char*, std::string>> parts) {
    std::string body;
    for (const auto& [field, file, content] : parts) {
      body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + field + "\"";
      // A null name makes a plain field without a filename. An empty name still writes
      // filename="", which is a different case for the upload code.
      if (file) body += std::string("; filename=\"") + file + "\"\r\nContent-Type: image/jpeg";
      body += "\r\n\r\n" + content + "\r\n";
    }
    return body + "--" + kBoundary + "--\r\n";
  }
  TRawAnswer Upload(const std::string& body) {
    return Post("/api/images", "multipart/form-data; boundary=" + kBoundary, body);
  }

  // The start of an upload request of one file part whose content is contentSize bytes long.
  static std::string UploadHead(const std::string& name, size_t contentSize, const std::string& framing = "") {
    const std::string partHead = std::string("--") + kBoundary +
                                 "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" + name + "\"\r\n\r\n";
    // The announced length covers the part head, the content and the closing delimiter. To
    // complete the request the caller must therefore send exactly contentSize bytes and then
    // PartTail(). A framing argument takes the place of the Content-Length line.
    const size_t length = partHead.size() + contentSize + PartTail().size();
    return std::string("POST /api/images HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=") +
           kBoundary + "\r\n" + (framing.empty() ? "Content-Length: " + std::to_string(length) : framing) + "\r\n\r\n" +
           partHead;
  }
  // The leading CRLF belongs to the delimiter and not to the file, so a saved file must end just
  // before it.
  static std::string PartTail() { return std::string("\r\n--") + kBoundary + "--\r\n"; }
  // Bytes that look like delimiters and line breaks here and there.
  static std::string Content(size_t size) {
    std::string content;
    // Every 97th step, beginning with the first, adds CRLF, "--" and the first ten characters of
    // the boundary: 14 bytes that start like a delimiter and then break off. A parser that took
    // such a start for the end of the part would cut the file short. The other steps add one byte
    // derived from i, so equal sizes give equal content.
    for (size_t i = 0; content.size() < size; ++i)
      content += i % 97 == 0 ? std::string("\r\n--") + kBoundary.substr(0, 10) : std::string(1, static_cast<char>(i * 31));
    // The last step can overshoot by up to 13 bytes; this trims the content to the exact size a
    // request announces.
    content.resize(size);
    return content;
  }
  // Returns bare names, temporary files included, so comparing with a list of one name also proves
  // that nothing else was left behind. The order is the directory's own, which is why the tests
  // compare lists of at most one name.
  std::vector<fs::path> Entries() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(Media.Path)) entries.push_back(entry.path().filename());
    return entries;
  }
  // Waits (bounded) until predicate holds.
  template <class Predicate>
  static bool WaitFor(Predicate predicate) {
    // 500 tries 10 ms apart give at least five seconds. A condition that comes true sooner ends
    // the wait at once.
    for (int i = 0; i < 500; ++i) {
      if (predicate()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return predicate();
  }

  // Destruction runs in reverse order: Module goes first, while the queue it was given and the
  // folder it serves still exist.
  TTempFolder Media;
  TCircularBuffer Queue{10};
  TWebDataModule Module{&Queue};
};

TEST_F(MediaApiTest, VideoListWithTracksAndCaseInsensitiveExtension) {
  WriteFile(Media.Path / "clip.mp4", std::string(3000, 'v'));
  WriteFile(Media.Path / "clip.vtt", "WEBVTT\n");
  WriteFile(Media.Path / "loud.MP4", "x");
  const TRawAnswer answer = Get("/api/videos");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Header("Content-Type"), "application/json; charset=utf-8");
  // loud.MP4 has no track beside it, so its textTrackFilename is left out altogether instead of
  // being empty.
  EXPECT_EQ(answer.Body,
            "{\"videos\":[{\"name\":\"clip.mp4\",\"size\":3000,\"mimeType\":\"video/mp4\",\"textTrackFilename\":"
            "\"clip.vtt\"},{\"name\":\"loud.MP4\",\"size\":1,\"mimeType\":\"video/mp4\"}]}");
  EXPECT_EQ(Get("/api/videos/").Body, answer.Body);
}

TEST_F(MediaApiTest, ImageListWithSizesLeavesOutWhatIsNoJpeg) {
  const std::string shot = MakeJpeg(40, 30);
  WriteFile(Media.Path / "shot.jpg", shot);
  WriteFile(Media.Path / "fake.jpg", "not a picture");
  // The same valid bytes as shot.jpg, so this file is left out for its extension, while fake.jpg
  // is left out for its content.
  WriteFile(Media.Path / "photo.jpeg", shot);
  const TRawAnswer answer = Get("/api/images");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, "{\"images\":[{\"name\":\"shot.jpg\",\"size\":" + std::to_string(shot.size()) +
                             ",\"width\":40,\"height\":30}]}");
}

TEST_F(MediaApiTest, ListsWithoutAValidFolder) {
  const std::string error =
      "{\"errors\":[{\"status\":\"500\",\"title\":\"Invalid Directory\",\"detail\":\"Invalid directory, select a valid "
      "Media Folder in Kestrova.\"}]}";
  // No folder set and a folder that does not exist must give the same error body. The setting
  // changes while the server runs, so it has to take effect without a restart.
  for (const std::string& folder : {std::string(), (Media.Path / "missing").string()}) {
    Module.SetMediaFolder(folder);
    for (const char* path : {"/api/videos", "/api/images"}) {
      const TRawAnswer answer = Get(path);
      EXPECT_EQ(answer.Status, 500) << path;
      EXPECT_EQ(answer.Header("Content-Type"), "application/json; charset=utf-8");
      EXPECT_EQ(answer.Body, error) << path;
    }
  }
}

TEST_F(MediaApiTest, UploadTheSameNameThreeTimes) {
  const std::string jpeg = MakeJpeg(16, 16);
  for (int i = 0; i < 3; ++i) {
    // The answer is the same each time; it does not tell the client that the second and third file
    // were saved under another name.
    const TRawAnswer answer = Upload(Form({{"datafile", "shot.jpg", jpeg}}));
    EXPECT_EQ(answer.Status, 204);
    EXPECT_EQ(answer.Body, "");
  }
  for (const char* name : {"shot.jpg", "shot (1).jpg", "shot (2).jpg"}) EXPECT_EQ(ReadFile(Media.Path / name), jpeg) << name;
  EXPECT_FALSE(fs::exists(Media.Path / "shot (3).jpg"));
}

TEST_F(MediaApiTest, ManyPartsOfOneNameAreNumberedOnAndCapped) {
  WriteFile(Media.Path / "x.jpg", "older");
  std::string body;
  // Each part holds its own index. x.jpg is taken, so part 0 goes to "x (1).jpg" and part i to
  // number i + 1. The last one saved, MaxUploadParts - 1, gets number MaxUploadParts. The 100
  // parts beyond the bound are dropped, and the answer is still 204.
  for (size_t i = 0; i < MaxUploadParts + 100; ++i) {
    body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.jpg\"\r\n\r\n" +
            std::to_string(i) + "\r\n";
  }
  body += std::string("--") + kBoundary + "--\r\n";
  EXPECT_EQ(Upload(body).Status, 204);
  EXPECT_EQ(ReadFile(Media.Path / "x.jpg"), "older");
  EXPECT_EQ(ReadFile(Media.Path / "x (1).jpg"), "0");
  EXPECT_EQ(ReadFile(Media.Path / NumberedFileName("x.jpg", MaxUploadParts)), std::to_string(MaxUploadParts - 1));
  EXPECT_FALSE(fs::exists(Media.Path / NumberedFileName("x.jpg", MaxUploadParts + 1)));
}

TEST_F(MediaApiTest, AnUploadEndsWhenItsClientIsGone) {
  TWebRequest request;
  request.ContentType = "multipart/form-data; boundary=" + kBoundary;
  request.Body = Form({{"f", "a.jpg", "1"}, {"f", "b.jpg", "2"}, {"f", "c.jpg", "3"}});
  TWebResponse response;
  int asked = 0;
  // Calls the upload code directly, without a server, to control its last argument, which says
  // whether to go on: yes, yes, then no. The second file is saved and the third is not, and what
  // was saved before the stop stays.
  AnswerImageUpload(Media.Path.string() + "/", request, response, [&] { return ++asked < 3; });
  EXPECT_TRUE(fs::exists(Media.Path / "b.jpg"));
  EXPECT_FALSE(fs::exists(Media.Path / "c.jpg"));
}

TEST_F(MediaApiTest, UploadSavesFilesOnlyInOrderUnderTheirLastName) {
  // Four parts but two files: the comment has no file name and the last part an empty one, so
  // neither is saved. Of a path, what follows the last slash or backslash is kept. The second file
  // holds a NUL and "\r\n--x", a false start of a delimiter; the explicit length 9 keeps the
  // string from ending at the NUL.
  const TRawAnswer answer = Upload(Form({{"comment", nullptr, "just text"},
                                         {"datafile", "C:\\Users\\me\\first.jpg", "one"},
                                         {"datafile", "../../second.jpg", std::string("t\0wo\r\n--x", 9)},
                                         {"datafile", "", "no file chosen"}}));
  EXPECT_EQ(answer.Status, 204);
  EXPECT_EQ(ReadFile(Media.Path / "first.jpg"), "one");
  EXPECT_EQ(ReadFile(Media.Path / "second.jpg"), std::string("t\0wo\r\n--x", 9));
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Media.Path)) ++files;
  EXPECT_EQ(files, 2u);
  EXPECT_FALSE(fs::exists(Media.Path.parent_path() / "second.jpg"));
}

TEST_F(MediaApiTest, UploadStopsAtANameNoFileCanHave) {
  // Parts are handled in order and the name with the colon ends the saving. good.jpg stays,
  // later.jpg is not saved although its name is fine, and the answer is 204 all the same.
  const TRawAnswer answer =
      Upload(Form({{"datafile", "good.jpg", "1"}, {"datafile", "bad:name.jpg", "2"}, {"datafile", "later.jpg", "3"}}));
  EXPECT_EQ(answer.Status, 204);
  EXPECT_TRUE(fs::exists(Media.Path / "good.jpg"));
  EXPECT_FALSE(fs::exists(Media.Path / "later.jpg"));
}

// Names that reach another file or a device on Windows are saved under names every system keeps
// as they are: the upload is never reported for a file that is not there.
TEST_F(MediaApiTest, UploadsNamedLikeADeviceOrWithTrailingDotsAreSavedUnderSafeNames) {
  // Two different pictures, so an upload that overwrote a.jpg would show as changed content.
  const std::string older = MakeJpeg(8, 8), shot = MakeJpeg(16, 8);
  WriteFile(Media.Path / "a.jpg", older);
  // Trailing dots and spaces go before a free name is looked for: "a.jpg." becomes "a.jpg", which
  // exists, and so ends as "a (1).jpg". A device name gets an underscore in front, in either
  // letter case, with or without an extension, and even with a space before the dot as in "CON
  // .jpg".
  const TRawAnswer answer = Upload(Form({{"f", "CON.jpg", shot}, {"f", "nul.jpg", shot}, {"f", "LPT1.jpg", shot},
                                        {"f", "CON .jpg", shot}, {"f", "COM1", "com"}, {"f", "a.jpg.", shot},
                                        {"f", "b.jpg ", shot}}));
  EXPECT_EQ(answer.Status, 204);
  for (const char* name : {"_CON.jpg", "_nul.jpg", "_LPT1.jpg", "_CON .jpg", "a (1).jpg", "b.jpg"})
    EXPECT_TRUE(ReadFile(Media.Path / name) == shot) << name;
  EXPECT_EQ(ReadFile(Media.Path / "_COM1"), "com");
  EXPECT_TRUE(ReadFile(Media.Path / "a.jpg") == older);
  EXPECT_FALSE(fs::exists(Media.Path / "a.jpg."));
  // _COM1 was saved too, but it has no .jpg extension and so is not among the names looked for
  // here.
  const std::string listing = Get("/api/images").Body;
  for (const char* name : {"_CON.jpg", "_nul.jpg", "_LPT1.jpg", "_CON .jpg", "a.jpg", "a (1).jpg", "b.jpg"})
    EXPECT_NE(listing.find(std::string("\"") + name + "\""), std::string::npos) << name << " in " << listing;
}

// A name that is no UTF-8 is never listed nor saved, so it is not found either; the answers carry no
// text of the libraries, and stay JSON where they are JSON.
TEST_F(MediaApiTest, NamesThatAreNoUtf8AreNotFoundOnEveryRoute) {
  // The byte 0xFF occurs nowhere in UTF-8. These files are put on disk directly, so a 404 for one
  // of them is due to its name and not to a missing file.
  WriteFile(Media.Path / "\xff.jpg", MakeJpeg(8, 8));
  WriteFile(Media.Path / "\xff.mp4", "video");
  WriteFile(Media.Path / "\xff.vtt", "WEBVTT\n");
  fs::create_directory(Media.Path / "\xff");
  WriteFile(Media.Path / "\xff" / "x.mp4", "video");
  // "%C3" is a lead byte without its continuation, and "%ED%A0%80" is an encoded surrogate, which
  // UTF-8 forbids. So the check has to go beyond looking for bytes that never occur.
  for (const std::string target : {"/image/%FF.jpg", "/%FF.mp4", "/%FF.vtt", "/%FF/x.mp4", "/%C3.mp4",
                                   "/image/%ED%A0%80.jpg", "/api/images/%FF", "/api/videos/%FF"}) {
    EXPECT_EQ(Get(target).Status, 404) << target;
    EXPECT_EQ(Get(target, "Range: bytes=2-\r\n").Status, 404) << target;
  }
  const TRawAnswer deleted = Delete("/api/images/%FF.jpg");
  EXPECT_EQ(deleted.Status, 500);
  // The bad byte comes back as U+FFFD, the bytes EF BF BD, so the JSON stays valid UTF-8.
  EXPECT_EQ(deleted.Body, "{\"errors\":[{\"status\":\"500\",\"title\":\"Error Deleting File\",\"detail\":\"The file `" +
                              Media.Folder() + "\xef\xbf\xbd.jpg` cannot be deleted.\"}]}");
  EXPECT_TRUE(fs::exists(Media.Path / "\xff.jpg"));
  // The answer is 204 although nothing is saved: the old picture must still be there, unchanged.
  EXPECT_EQ(Upload(Form({{"f", "\xff.jpg", "new"}})).Status, 204);
  EXPECT_EQ(ReadFile(Media.Path / "\xff.jpg"), MakeJpeg(8, 8));
  EXPECT_EQ(Get("/api/images").Body, "{\"images\":[]}");
}

TEST_F(MediaApiTest, UploadWithoutBoundaryOrClosingFirstIs400AndCloses) {
  TRawAnswer answer = Post("/api/images", "multipart/form-data", Form({{"datafile", "a.jpg", "x"}}));
  EXPECT_EQ(answer.Status, 400);
  EXPECT_TRUE(answer.Closed);
  // The closing delimiter comes first, so the complete form after it lies beyond the end of the
  // message, and its file must not be saved.
  answer = Upload(std::string("--") + kBoundary + "--\r\n" + Form({{"datafile", "a.jpg", "x"}}));
  EXPECT_EQ(answer.Status, 400);
  EXPECT_TRUE(answer.Closed);
  EXPECT_FALSE(fs::exists(Media.Path / "a.jpg"));
}

TEST_F(MediaApiTest, AnUploadGoesToDiskAsItArrives) {
  const std::string content = Content(300000);
  TTestClient client(Module.HTTPServer.LocalPort(), 5000);
  // The head announces 300000 content bytes and 200000 are sent, so the request stays unfinished
  // while the folder is inspected.
  ASSERT_TRUE(client.Send(UploadHead("big.jpg", content.size()) + content.substr(0, 200000)));
  // Before the request is complete its bytes are in a temporary file, not under the file's name.
  const auto onDisk = [&] {
    const auto entries = Entries();
    // Asks for 150000 of the 200000 bytes sent, since the rest may still be in buffers on the way.
    // One entry means that the temporary file is alone in the folder.
    return entries.size() == 1 && fs::file_size(Media.Path / entries[0]) >= 150000;
  };
  EXPECT_TRUE(WaitFor(onDisk));
  EXPECT_FALSE(fs::exists(Media.Path / "big.jpg"));
  ASSERT_TRUE(client.Send(content.substr(200000) + PartTail()));
  EXPECT_EQ(client.ReadResponse().Status, 204);
  EXPECT_EQ(ReadFile(Media.Path / "big.jpg"), content);
  // The temporary file must be gone as well, not just big.jpg present.
  EXPECT_EQ(Entries(), std::vector<fs::path>{"big.jpg"});
  EXPECT_EQ(client.Request("GET", "/api/images").Status, 200);  // the connection goes on
}

TEST_F(MediaApiTest, AnUploadCutOffKeepsItsCompletePartsOnly) {
  // The closing line is "--", the 30 characters of the boundary, "--" and CRLF, so the boundary's
  // size + 6 = 36 bytes are cut off below. What remains ends with the CRLF after "complete".
  // Together with the "--" and boundary that begin the second string, it makes the delimiter that
  // completes the first part.
  const std::string first = Form({{"f", "first.jpg", "complete"}});
  const std::string second = std::string("--") + kBoundary +
                             "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"second.jpg\"\r\n\r\n" +
                             Content(100000);
  // Announces far more than is sent, so the server is still waiting for the rest of the body when
  // the client goes.
  const std::string head = "POST /api/images HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
                           kBoundary + "\r\nContent-Length: 1000000\r\n\r\n";
  {
    TTestClient client(Module.HTTPServer.LocalPort());
    // The first form without its closing line, then most of a second part.
    ASSERT_TRUE(client.Send(head + first.substr(0, first.size() - kBoundary.size() - 6) + second));
    EXPECT_TRUE(WaitFor([&] { return Entries().size() == 2; }));  // first.jpg and the second's temporary file
  }
  // Once the connection is no longer counted, its temporary file must be gone too, so the folder
  // is compared without further waiting.
  EXPECT_TRUE(WaitFor([&] { return Module.HTTPServer.ConnectionCount() == 0; }));
  EXPECT_EQ(Entries(), std::vector<fs::path>{"first.jpg"});
  EXPECT_EQ(ReadFile(Media.Path / "first.jpg"), "complete");
}

TEST_F(MediaApiTest, AnUploadThatEndsEarlyIsStillReadToItsEnd) {
  // A name no file can have ends the saving at once; the rest of the body is read and dropped, so
  // the answer comes and the next request is understood.
  const std::string content = Content(500000);
  TTestClient client(Module.HTTPServer.LocalPort(), 5000);
  ASSERT_TRUE(client.Send(UploadHead("bad:name.jpg", content.size()) + content + PartTail()));
  EXPECT_EQ(client.ReadResponse().Status, 204);
  EXPECT_EQ(client.Request("GET", "/api/images").Status, 200);
  // Nothing may be left in the folder, not even a temporary file.
  EXPECT_TRUE(Entries().empty());
}

TEST_F(MediaApiTest, AnUploadPastTheBoundIs413AndKeepsWhatWasComplete) {
  Module.HTTPServer.Stop();
  // The bound is set while the server is stopped. Start(0) may pick another port, so the client
  // asks for LocalPort afterwards.
  Module.HTTPServer.Limits.MaxBodySize = 200000;
  Module.HTTPServer.Start(0);
  // Chunked, so the size shows only on the way: the first file is whole before the bound is hit.
  const std::string first = Form({{"f", "first.jpg", "complete"}});
  // Swaps the closing line of the form for the delimiter that ends the first part and opens the
  // second.
  const std::string opening = first.substr(0, first.size() - kBoundary.size() - 6) + "--" + kBoundary +
                              "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"second.jpg\"\r\n\r\n";
  auto chunk = [](const std::string& bytes) {
    char size[32];
    // A chunk is its size in hexadecimal, CRLF, the bytes and CRLF: 100000 bytes get the size line
    // "186a0".
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
  };
  TTestClient client(Module.HTTPServer.LocalPort(), 5000);
  // The last chunk is a size line without data. 30000 in hexadecimal is 196608, which with the
  // 100000 bytes before it passes the bound of 200000. The client sends nothing more, so the 413
  // has to come from the announced size.
  ASSERT_TRUE(client.Send("POST /api/images HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
                          kBoundary + "\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(opening) +
                          chunk(Content(100000)) + "30000\r\n"));
  EXPECT_EQ(client.ReadResponse().Status, 413);
  // After a body given up halfway, the start of a next request could not be found in the stream,
  // so the connection has to end.
  EXPECT_TRUE(client.WaitClosed());
  EXPECT_TRUE(WaitFor([&] { return Module.HTTPServer.ConnectionCount() == 0; }));
  EXPECT_EQ(Entries(), std::vector<fs::path>{"first.jpg"});
  EXPECT_EQ(ReadFile(Media.Path / "first.jpg"), "complete");
}

TEST_F(MediaApiTest, UploadWithoutFolderSavesNothing) {
  // With no folder or a missing one an upload still answers 204, unlike the lists, which answer
  // 500. The missing folder is not created either.
  Module.SetMediaFolder("");
  EXPECT_EQ(Upload(Form({{"datafile", "a.jpg", "x"}})).Status, 204);
  Module.SetMediaFolder((Media.Path / "missing").string());
  EXPECT_EQ(Upload(Form({{"datafile", "a.jpg", "x"}})).Status, 204);
  EXPECT_FALSE(fs::exists(Media.Path / "missing"));
}

TEST_F(MediaApiTest, DeleteAnswers) {
  WriteFile(Media.Path / "my shot.jpg", "x");
  // The name arrives percent-encoded; both the file removed and the name in the answer are the
  // decoded one.
  TRawAnswer answer = Delete("/api/images/my%20shot.jpg");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(answer.Body, "{\"images\":[{\"my shot.jpg\":true}]}");
  EXPECT_FALSE(fs::exists(Media.Path / "my shot.jpg"));

  answer = Delete("/api/images/missing.jpg");
  EXPECT_EQ(answer.Status, 500);
  EXPECT_EQ(answer.Body, "{\"errors\":[{\"status\":\"500\",\"title\":\"Error Deleting File\",\"detail\":\"The file `" +
                             Media.Folder() + "missing.jpg` cannot be deleted.\"}]}");
}

TEST_F(MediaApiTest, DeleteRefusesFoldersAndNamesOutsideTheFolder) {
  TTempFolder outside;
  WriteFile(outside.Path / "victim.jpg", "keep");
  fs::create_directory(Media.Path / "sub");
  fs::create_symlink(outside.Path / "victim.jpg", Media.Path / "link.jpg");
  // "%2F" hides the slashes until the name is decoded. Only then does it read as a path that
  // climbs out of the folder, so the check must be made on the decoded name.
  const std::string escape = "..%2F" + outside.Path.filename().string() + "%2Fvictim.jpg";
  // One name climbs out, one is a folder, one is an absolute path and one climbs with backslashes.
  // The title in the body shows that the refusal came from the delete code.
  for (const std::string& name : {escape, std::string("sub"), std::string("%2Fetc%2Fhostname"),
                                  std::string("..%5C..%5Cvictim.jpg")}) {
    const TRawAnswer answer = Delete("/api/images/" + name);
    EXPECT_EQ(answer.Status, 500) << name;
    EXPECT_NE(answer.Body.find("Error Deleting File"), std::string::npos) << name;
  }
  EXPECT_EQ(ReadFile(outside.Path / "victim.jpg"), "keep");
  EXPECT_TRUE(fs::is_directory(Media.Path / "sub"));
}

// The folder's own name is UTF-8 too (C:\\Users\\Zoë\\Médias): every answer must reach its files.
TEST_F(MediaApiTest, AFolderWithANonAsciiName) {
  // A u8 literal is read as UTF-8 on each platform, while a path made from a narrow literal
  // depends on the system's own encoding.
  const fs::path folder = Media.Path / u8"Zo\u00eb" / u8"M\u00e9dias";
  fs::create_directories(folder);
  const std::string shot = MakeJpeg(8, 6);
  WriteFile(folder / "clip.mp4", "0123456789");
  WriteFile(folder / u8"\u00e9t\u00e9.jpg", shot);
  // u8string() gives char8_t text in C++20, which std::string does not take, hence the cast. The
  // folder ends with a slash here and without one in SetUp; both forms must work.
  Module.SetMediaFolder(std::string(reinterpret_cast<const char*>(folder.u8string().c_str())) + "/");

  EXPECT_EQ(Get("/api/videos").Body, "{\"videos\":[{\"name\":\"clip.mp4\",\"size\":10,\"mimeType\":\"video/mp4\"}]}");
  EXPECT_EQ(Get("/api/images").Body, "{\"images\":[{\"name\":\"\u00e9t\u00e9.jpg\",\"size\":" +
                                          std::to_string(shot.size()) + ",\"width\":8,\"height\":6}]}");
  // The answer starts at offset 4 of "0123456789", so "0123" is left off.
  EXPECT_EQ(Get("/clip.mp4", "Range: bytes=4-\r\n").Body, "456789");
  const TRawAnswer image = Get("/image/%C3%A9t%C3%A9.jpg");
  EXPECT_EQ(image.Status, 200);
  EXPECT_TRUE(image.Body == shot);

  // The upload sends the name as raw UTF-8 and the delete sends it as %C3%BC; both must reach the
  // same file.
  EXPECT_EQ(Upload(Form({{"datafile", "\u00fc.jpg", shot}})).Status, 204);
  EXPECT_EQ(ReadFile(folder / u8"\u00fc.jpg"), shot);
  EXPECT_EQ(Delete("/api/images/%C3%BC.jpg").Status, 200);
  EXPECT_FALSE(fs::exists(folder / u8"\u00fc.jpg"));
}

TEST_F(MediaApiTest, VideoFileFromTheStartOfTheLastRange) {
  std::string video(5000, '\0');
  // The pattern repeats after 251 bytes and holds each value from 0 to 250 once per round, so an
  // answer from a slightly wrong offset differs from its first byte on.
  for (size_t i = 0; i < video.size(); ++i) video[i] = static_cast<char>(i * 31 % 251);
  WriteFile(Media.Path / "clip.mp4", video);
  struct TCase {
    const char* Range;
    std::string Body;
  };
  // The start of the last range counts; its end is ignored, and the answer runs to the end of the
  // file with status 200. So "0-99" gives the whole file, "0-99,4000-4100" gives 1000 bytes from
  // 4000, and "-300" starts at 5000 - 300 = 4700. "-9999" is held at 0, and a start at or past
  // 5000 gives an empty body.
  const TCase cases[] = {
      {"", video},
      {"Range: bytes=1000-\r\n", video.substr(1000)},
      {"Range: bytes=0-99\r\n", video},
      {"Range: bytes=0-99,4000-4100\r\n", video.substr(4000)},
      {"Range: bytes=-300\r\n", video.substr(4700)},
      {"Range: bytes=-9999\r\n", video},
      {"Range: bytes=5000-\r\n", ""},
      {"Range: bytes=7000-\r\n", ""},
  };
  for (const auto& c : cases) {
    const TRawAnswer answer = Get("/clip.mp4", c.Range);
    EXPECT_EQ(answer.Status, 200) << c.Range;
    EXPECT_EQ(answer.Header("Content-Type"), "video/mp4") << c.Range;
    EXPECT_EQ(answer.Header("Content-Range"), "") << c.Range;
    EXPECT_EQ(answer.Header("Content-Length"), std::to_string(c.Body.size())) << c.Range;
    EXPECT_TRUE(answer.Body == c.Body) << c.Range << " got " << answer.Body.size() << " bytes";
  }
}

TEST_F(MediaApiTest, VideoFilesBeyondFourGigabytes) {
  // A sparse file: takes no room on disk, but its size and offsets pass 32 bits.
  const fs::path path = Media.Path / "long.mp4";
  // 5 GiB + 7 is 5368709127. Cut to 32 bits it would be 1073741831, so a length or offset kept in
  // too small a type shows up below.
  const uint64_t size = (5ull << 30) + 7;
  WriteFile(path, "");
  // Ten bytes short of the size, because the text appended next is ten bytes long.
  fs::resize_file(path, size - 10);
  {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("the end..!", f);
    std::fclose(f);
  }
  ASSERT_EQ(fs::file_size(path), size);
  // Even the offset of the last ten bytes is beyond 32 bits, so this tests seeking as well as the
  // length.
  TRawAnswer answer = Get("/long.mp4", "Range: bytes=" + std::to_string(size - 10) + "-\r\n");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Header("Content-Length"), "10");
  EXPECT_EQ(answer.Body, "the end..!");
  // HEAD lets the full length be checked without sending five gigabytes.
  answer = RawRequest(Module.HTTPServer.LocalPort(), "HEAD /long.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Header("Content-Length"), std::to_string(size));
}

TEST_F(MediaApiTest, MediaFilesByDecodedNameInsideTheFolderOnly) {
  TTempFolder outside;
  WriteFile(outside.Path / "secret.mp4", "secret");
  WriteFile(outside.Path / "secret.vtt", "secret");
  fs::create_directory(Media.Path / "sub");
  WriteFile(Media.Path / "sub" / "my clip.mp4", "inside");
  WriteFile(Media.Path / "my clip.vtt", "WEBVTT\n");
  // The link's own name lies inside the folder but its target does not, so comparing names is not
  // enough: the link has to be followed.
  fs::create_symlink(outside.Path / "secret.mp4", Media.Path / "leak.mp4");

  TRawAnswer answer = Get("/sub/my%20clip.mp4");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, "inside");
  answer = Get("/my%20clip.vtt");
  EXPECT_EQ(answer.Status, 200);
  // rfind limited to position 0 tests for a prefix, so a charset after the type is accepted.
  EXPECT_EQ(answer.Header("Content-Type").rfind("text/vtt", 0), 0u);
  EXPECT_EQ(answer.Body, "WEBVTT\n");

  const std::string up = "/..%2F" + outside.Path.filename().string();
  // Requests that lead outside get the same 404 as those for files that are not there, so the
  // status does not tell the two apart.
  for (const std::string& target : {up + "%2Fsecret.mp4", up + "%2Fsecret.vtt", std::string("/leak.mp4"),
                                    std::string("/%2Fetc%2Fpasswd.vtt"), std::string("/missing.mp4"),
                                    std::string("/sub.mp4"), std::string("/..%5Csecret.mp4"),
                                    std::string("/image/..%2F..%2Fx.jpg")}) {
    answer = Get(target);
    EXPECT_EQ(answer.Status, 404) << target;
    // The word is both the content of the files outside and part of several targets, so the answer
    // may neither give away the content nor repeat the requested name.
    EXPECT_EQ(answer.Body.find("secret"), std::string::npos) << target;
  }
}

TEST_F(MediaApiTest, ImageFilesByTheirSignature) {
  const std::string jpeg = MakeJpeg(8, 8);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";
  WriteFile(Media.Path / "real png.jpg", png);
  WriteFile(Media.Path / "x.png", jpeg);
  WriteFile(Media.Path / "x.jpeg", jpeg);
  struct TCase {
    const char* Target;
    const char* Type;
    std::string Body;
  };
  // PNG bytes under .jpg are served as image/png, so there the content wins over the extension.
  // JPEG bytes under .png keep the type that goes with the extension, image/x-png.
  const TCase cases[] = {
      {"/image/real%20png.jpg", "image/png", png},
      {"/image/x.png", "image/x-png", jpeg},
      {"/image/x.jpeg", "image/jpeg", jpeg},
  };
  for (const auto& c : cases) {
    const TRawAnswer answer = Get(c.Target);
    EXPECT_EQ(answer.Status, 200) << c.Target;
    EXPECT_EQ(answer.Header("Content-Type"), c.Type) << c.Target;
    EXPECT_TRUE(answer.Body == c.Body) << c.Target;
  }
  EXPECT_EQ(Get("/image/missing.jpg").Status, 404);
}

TEST_F(MediaApiTest, NothingIsServedWithoutAFolder) {
  WriteFile(Media.Path / "clip.mp4", "x");
  // The file stays on disk and just the setting is cleared, so the 404 and the 500 below come from
  // the setting.
  Module.SetMediaFolder("");
  EXPECT_EQ(Get("/clip.mp4").Status, 404);
  EXPECT_EQ(Delete("/api/images/clip.mp4").Status, 500);
  EXPECT_TRUE(fs::exists(Media.Path / "clip.mp4"));
}

}  // namespace
}  // namespace kestrova
