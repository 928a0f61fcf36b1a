#include "web/media_handlers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "text/utf8.h"
#include "web/media_listing.h"
#include "system/file_access.h"
#include "web/media_path.h"
#include "web/multipart_upload.h"
#include "web/unique_file.h"
#include "web/web_data_module.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

// The request path without its first prefixLength characters: the file's name in the folder.
std::string_view NameAfter(const TWebRequest& request, size_t prefixLength) {
  std::string_view document = request.Document;
  return document.size() > prefixLength ? document.substr(prefixLength) : std::string_view();
}

// A regular file inside the folder under exactly that name, or nothing.
std::optional<fs::path> ExistingMediaFile(const std::string& mediaFolder, std::string_view name) {
  auto path = ResolveExistingMediaPath(mediaFolder, name);
  if (!path) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*path, ec)) return std::nullopt;
  return path;
}

void SendInvalidDirectory(TWebResponse& response) {
  SendJsonError(response, "Invalid Directory", "Invalid directory, select a valid Media Folder in Kestrova.");
}

}  // namespace

void SendJsonError(TWebResponse& response, const std::string& title, const std::string& detail) {
  response.ResponseNo = 500;
  response.SetText(ErrorJson(title, detail));
}

void AnswerVideoList(const std::string& mediaFolder, const TMimeTable& mimeTable, TWebResponse& response) {
  response.ContentType = kJsonType;
  const auto videos = ListVideos(mediaFolder);
  if (!videos) return SendInvalidDirectory(response);
  response.ResponseNo = 200;
  response.SetText(VideosJson(*videos, [&](std::string_view name) { return mimeTable.GetFileMIMEType(name); }));
}

void AnswerImageList(const std::string& mediaFolder, TWebResponse& response) {
  response.ContentType = kJsonType;
  const auto images = ListImages(mediaFolder);
  if (!images) return SendInvalidDirectory(response);
  response.ResponseNo = 200;
  response.SetText(ImagesJson(*images));
}

namespace {

// Saves each file part of an upload as it arrives: into a new temporary file in the media folder,
// which takes its free name once the part is complete. A part cut off leaves nothing behind.
class TUploadSaver : public TPartSink {
 public:
  TUploadSaver(const std::string& mediaFolder, const std::function<bool()>& keepGoing)
      : MediaFolder(mediaFolder), KeepGoing(keepGoing) {}
  ~TUploadSaver() override { Discard(); }

  bool Begin(const TUploadPart& part) override {
    Discard();
    if (!part.HasFileName || part.FileName.empty()) return true;  // a plain form field
    if (++Files > MaxUploadParts || !KeepGoing()) return false;
    const std::string name = UploadFileName(part.FileName);
    if (name.empty()) return false;  // a name no file can have ends the upload; saved parts stay
    const auto path = ResolveMediaPath(MediaFolder, name);
    if (!path) return false;
    // A folder missing or not writable ends it too; the answer stays 204 as for the other failures.
    TNewFile file;
    try {
      file = CreateTemporaryFile(path->parent_path() / ".upload", false);
    } catch (const std::exception&) {
      return false;
    }
    Target = *path;
    Temporary = file.Path;
    Stream = file.Stream;
    return true;
  }

  bool Content(std::string_view bytes) override {
    if (!Stream) return true;
    if (std::fwrite(bytes.data(), 1, bytes.size(), Stream) == bytes.size()) return true;
    Discard();
    return false;
  }

  bool End() override {
    if (!Stream) return true;
    if (std::fclose(std::exchange(Stream, nullptr)) != 0) {
      std::error_code ec;
      fs::remove(Temporary, ec);
      return false;
    }
    try {
      // Where the numbering of each name goes on: many parts of one name cost one try each, not a
      // search from the start every time.
      unsigned& next = NextNumber[Target];
      next = MoveToUniqueName(Temporary, Target, next).Number + 1;
    } catch (const std::exception&) {
      return false;  // the temporary file is gone already
    }
    return true;
  }

 private:
  void Discard() {
    if (!Stream) return;
    std::fclose(std::exchange(Stream, nullptr));
    std::error_code ec;
    fs::remove(Temporary, ec);
  }

  const std::string& MediaFolder;
  const std::function<bool()>& KeepGoing;
  std::map<fs::path, unsigned> NextNumber;
  size_t Files = 0;
  fs::path Target, Temporary;
  std::FILE* Stream = nullptr;
};

// An in-memory body read like one that arrives over the connection.
class TTextBody : public TBodyReader {
 public:
  explicit TTextBody(std::string_view text) : Rest(text) {}
  size_t Read(char* buffer, size_t size) override {
    const size_t n = std::min(size, Rest.size());
    std::copy_n(Rest.data(), n, buffer);
    Rest.remove_prefix(n);
    return n;
  }

 private:
  std::string_view Rest;
};

}  // namespace

void AnswerImageUpload(const std::string& mediaFolder, const TWebRequest& request, TWebResponse& response,
                       const std::function<bool()>& keepGoing) {
  TUploadSaver saver(mediaFolder, keepGoing);
  TMultipartReader reader(request.ContentType, saver);
  TTextBody whole(request.Body);
  TBodyReader& body = request.BodyStream ? *request.BodyStream : whole;
  std::vector<char> chunk(64 * 1024);
  while (reader.Wants()) {
    const size_t got = body.Read(chunk.data(), chunk.size());
    if (got == 0) {
      reader.Finish();
      break;
    }
    reader.Feed(std::string_view(chunk.data(), got));
  }
  if (reader.State() != TUpload::TState::Parts) {
    // No usable boundary: the connection cannot be trusted to be in step any more.
    response.ResponseNo = 400;
    response.CloseConnection = true;
    return;
  }
  response.ContentType = kJsonType;
  response.ResponseNo = 204;
}

void AnswerImageDelete(const std::string& mediaFolder, const TWebRequest& request, TWebResponse& response) {
  const std::string name(NameAfter(request, 12));  // "/api/images/"
  response.ContentType = kJsonType;
  bool deleted = false;
  if (auto path = ResolveExistingMediaPath(mediaFolder, name)) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(*path, ec);
    // Files only: an empty folder of that name stays.
    if (!ec && fs::exists(status) && !fs::is_directory(status)) deleted = fs::remove(*path, ec) && !ec;
  }
  if (!deleted) {
    // The name as sent, made valid UTF-8 so that the answer stays JSON.
    SendJsonError(response, "Error Deleting File",
                  "The file `" + DecodeUtf8Lossy(mediaFolder + name) + "` cannot be deleted.");
    return;
  }
  response.ResponseNo = 200;
  response.SetText(DeletedJson(name));
}

void AnswerVideoFile(const std::string& mediaFolder, const TWebRequest& request, TWebResponse& response) {
  const auto path = ExistingMediaFile(mediaFolder, NameAfter(request, 1));
  std::error_code ec;
  const uint64_t size = path ? fs::file_size(*path, ec) : 0;
  if (!path || ec) return SendNotFound(response);
  // Only the start of the last range counts; the answer is always the whole tail with status
  // 200. The suffix form "bytes=-N" asks for the last N bytes.
  uint64_t start = 0;
  const std::vector<TByteRange> ranges = request.Ranges();
  if (!ranges.empty()) {
    const TByteRange& last = ranges.back();
    if (last.First) {
      start = *last.First;
    } else if (last.Last) {
      start = *last.Last < size ? size - *last.Last : 0;
    }
  }
  if (start > size) start = size;
  if (!response.SetFile(*path, start, size - start)) return SendNotFound(response);
  response.ResponseNo = 200;
}

void AnswerTextTrackFile(const std::string& mediaFolder, const TWebRequest& request, TWebResponse& response) {
  const auto path = ExistingMediaFile(mediaFolder, NameAfter(request, 1));
  std::error_code ec;
  const uint64_t size = path ? fs::file_size(*path, ec) : 0;
  if (!path || ec || !response.SetFile(*path, 0, size)) return SendNotFound(response);
  response.ResponseNo = 200;
}

void AnswerImageFile(const std::string& mediaFolder, const TWebRequest& request, TWebResponse& response) {
  const auto path = ExistingMediaFile(mediaFolder, NameAfter(request, 7));  // "/image/"
  std::error_code ec;
  const uint64_t size = path ? fs::file_size(*path, ec) : 0;
  if (!path || ec) return SendNotFound(response);
  unsigned char head[4] = {0, 0, 0, 0};
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(*path, "rb"), std::fclose);
    if (!file) return SendNotFound(response);
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head) head[0] = 0;
  }
  if (head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') response.ContentType = "image/png";
  if (!response.SetFile(*path, 0, size)) return SendNotFound(response);
  response.ResponseNo = 200;
}

}  // namespace kestrova
