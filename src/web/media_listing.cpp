/*
 * Walks the media folder into entry lists and writes those lists, along with the delete and error
 * answers, as JSON text. Both list functions take one path: OpenListedFolder checks and resolves
 * the folder, ListedNames filters and sorts its entries, and a step per file adds its size and its
 * text track or dimensions. An empty optional means that the folder itself could not be listed; a
 * folder without matches gives an empty list instead. No state is kept, so each call reads the
 * disk afresh.
 */
#include "web/media_listing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "text/utf8.h"
#include "web/jpeg_size.h"
#include "web/json_text.h"
#include "web/media_path.h"
#include "text/ascii_case.h"
#include "system/final_path.h"
#include "system/utf8_path.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

// The media folder as named, and its final path (links followed) that every entry must lead into.
struct TListedFolder {
  fs::path Folder;
  fs::path Real;
};

std::optional<TListedFolder> OpenListedFolder(const std::string& mediaFolder) {
  std::error_code ec;
  if (mediaFolder.empty() || !IsValidUtf8(mediaFolder)) return std::nullopt;
  TListedFolder listed{PathFromUtf8(mediaFolder), {}};
  if (!fs::is_directory(listed.Folder, ec)) return std::nullopt;
  listed.Real = FinalPath(listed.Folder, ec);
  if (ec) return std::nullopt;
  return listed;
}

// The name tests come first because they need no disk access, while LeadsInside resolves the path
// on disk. An entry whose type cannot be read counts as not listable, so one bad file does not
// fail the listing.
bool IsListable(const TListedFolder& folder, const fs::directory_entry& entry) {
  std::error_code ec;
  const std::string name = Utf8FromPath(entry.path().filename());
  if (name.empty() || name.front() == '.') return false;
  if (!IsValidUtf8(name)) return false;
  if (!entry.is_regular_file(ec) || ec) return false;
  // Every entry, not only those std::filesystem takes for links: MinGW's sees no Windows link or
  // junction.
  return LeadsInside(folder.Real, entry.path());
}

// The extension must include its dot, because path::extension() returns ".mp4" and not "mp4".
// Names come back without the folder, so callers join them to it again.
std::optional<std::vector<std::string>> ListedNames(const TListedFolder& folder, std::string_view extension) {
  std::error_code ec;
  const std::string wanted = AsciiLower(extension);
  std::vector<std::string> names;
  // With skip_permission_denied, a folder that may not be read yields an empty list, not an error;
  // other failures to open it give the empty optional.
  fs::directory_iterator it(folder.Folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error partway ends the walk but keeps the names gathered so far.
    if (ec) break;
    const fs::directory_entry& entry = *it;
    if (AsciiLower(Utf8FromPath(entry.path().extension())) != wanted) continue;
    if (!IsListable(folder, entry)) continue;
    names.push_back(Utf8FromPath(entry.path().filename()));
  }
  // Directory order is unspecified, so sorting keeps answers stable. The comparison is by bytes:
  // "B.mp4" comes before "a.mp4".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::optional<std::vector<std::string>> MediaFilesWithExtension(const std::string& mediaFolder,
                                                                std::string_view extension) {
  const auto folder = OpenListedFolder(mediaFolder);
  if (!folder) return std::nullopt;
  return ListedNames(*folder, extension);
}

std::optional<std::vector<TVideoEntry>> ListVideos(const std::string& mediaFolder) {
  const auto listed = OpenListedFolder(mediaFolder);
  if (!listed) return std::nullopt;
  const auto names = ListedNames(*listed, ".mp4");
  if (!names) return std::nullopt;
  const fs::path& folder = listed->Folder;
  std::vector<TVideoEntry> videos;
  for (const std::string& name : *names) {
    std::error_code ec;
    const uint64_t size = fs::file_size(folder / PathFromUtf8(name), ec);
    if (ec) continue;  // gone since the search
    TVideoEntry video{name, size, {}};
    // Under the name the folder has it (clip.VTT on Windows, where clip.vtt reaches it too).
    const fs::path track = PathFromUtf8(name).replace_extension(".vtt");
    // Only the last extension was replaced, so "talk.en.mp4" looks for "talk.en.vtt".
    if (const auto stored = StoredName(folder, track)) {
      const fs::path trackPath = folder / *stored;
      const std::string trackName = Utf8FromPath(*stored);
      // The track did not pass through IsListable, so it needs its own file and link checks. If
      // one fails, the video is still listed, just without a track.
      if (!trackName.empty() && fs::is_regular_file(trackPath, ec) && LeadsInside(listed->Real, trackPath))
        video.TextTrackFilename = trackName;
    }
    videos.push_back(std::move(video));
  }
  return videos;
}

std::optional<std::vector<TImageEntry>> ListImages(const std::string& mediaFolder) {
  const auto listed = OpenListedFolder(mediaFolder);
  if (!listed) return std::nullopt;
  const auto names = ListedNames(*listed, ".jpg");
  if (!names) return std::nullopt;
  const fs::path& folder = listed->Folder;
  std::vector<TImageEntry> images;
  for (const std::string& name : *names) {
    std::error_code ec;
    const uint64_t size = fs::file_size(folder / PathFromUtf8(name), ec);
    if (ec) continue;
    // This opens every listed image, so the cost of a listing grows with the number of files. A
    // file named .jpg that holds something else has no dimensions and is left out.
    const auto dimensions = ReadJpegSize(folder / PathFromUtf8(name));
    if (!dimensions) continue;
    images.push_back(TImageEntry{name, size, dimensions->Width, dimensions->Height});
  }
  return images;
}

// The MIME lookup is passed in, which keeps this code independent of TMimeTable.
std::string VideosJson(const std::vector<TVideoEntry>& videos,
                       const std::function<std::string(std::string_view)>& mimeTypeOf) {
  std::string out = "{\"videos\":[";
  for (size_t i = 0; i < videos.size(); ++i) {
    const TVideoEntry& video = videos[i];
    if (i > 0) out += ',';
    out += "{\"name\":";
    AppendJsonString(out, video.Name);
    out += ",\"size\":" + std::to_string(video.Size);
    out += ",\"mimeType\":";
    AppendJsonString(out, mimeTypeOf(video.Name));
    // Without a track the key is left out altogether rather than sent as an empty string.
    if (!video.TextTrackFilename.empty()) {
      out += ",\"textTrackFilename\":";
      AppendJsonString(out, video.TextTrackFilename);
    }
    out += '}';
  }
  out += "]}";
  return out;
}

std::string ImagesJson(const std::vector<TImageEntry>& images) {
  std::string out = "{\"images\":[";
  for (size_t i = 0; i < images.size(); ++i) {
    const TImageEntry& image = images[i];
    if (i > 0) out += ',';
    out += "{\"name\":";
    AppendJsonString(out, image.Name);
    out += ",\"size\":" + std::to_string(image.Size);
    out += ",\"width\":" + std::to_string(image.Width);
    out += ",\"height\":" + std::to_string(image.Height);
    out += '}';
  }
  out += "]}";
  return out;
}

// The name is the key here, and AppendJsonString supplies its quotes: a.jpg gives
// {"images":[{"a.jpg":true}]}.
std::string DeletedJson(std::string_view name) {
  std::string out = "{\"images\":[{";
  AppendJsonString(out, name);
  out += ":true}]}";
  return out;
}

// The status inside the text is fixed and matches the response number that SendJsonError sets;
// change both together.
std::string ErrorJson(std::string_view title, std::string_view detail) {
  std::string out = "{\"errors\":[{\"status\":\"500\",\"title\":";
  AppendJsonString(out, title);
  out += ",\"detail\":";
  AppendJsonString(out, detail);
  out += "}]}";
  return out;
}

}  // namespace kestrova
