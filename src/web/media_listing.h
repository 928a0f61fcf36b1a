#pragma once
// The videos and images of the media folder, and their JSON answers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct TVideoEntry {
  std::string Name;
  uint64_t Size = 0;
  std::string TextTrackFilename;  // empty when there is no NAME.vtt beside the video
};

struct TImageEntry {
  std::string Name;
  uint64_t Size = 0;
  int Width = 0;
  int Height = 0;
};

// Files of the folder whose extension is that one, compared without regard to case (".mp4"
// matches clip.MP4): regular files only, no hidden ones, no subfolders, no link leading out of
// the folder, and only names that are valid UTF-8. Sorted by name. Empty optional when
// mediaFolder is not an existing folder.
std::optional<std::vector<std::string>> MediaFilesWithExtension(const std::string& mediaFolder,
                                                                std::string_view extension);

std::optional<std::vector<TVideoEntry>> ListVideos(const std::string& mediaFolder);
// Only ".jpg" files whose header can be read; the others are left out.
std::optional<std::vector<TImageEntry>> ListImages(const std::string& mediaFolder);

// {"videos":[{"name":..,"size":..,"mimeType":..,"textTrackFilename":..}]}
std::string VideosJson(const std::vector<TVideoEntry>& videos,
                       const std::function<std::string(std::string_view)>& mimeTypeOf);
// {"images":[{"name":..,"size":..,"width":..,"height":..}]}
std::string ImagesJson(const std::vector<TImageEntry>& images);
// {"images":[{NAME:true}]}
std::string DeletedJson(std::string_view name);
// {"errors":[{"status":"500","title":..,"detail":..}]}
std::string ErrorJson(std::string_view title, std::string_view detail);

}  // namespace kestrova
