#pragma once
// Width and height of a JPEG file, read from its header without decoding the picture.

#include <filesystem>
#include <optional>

namespace kestrova {

struct TImageSize {
  int Width = 0;
  int Height = 0;
};

// Empty when the file cannot be read or is no JPEG that TurboJPEG can read the header of within
// its first megabyte (a header any further on belongs to no photo; the file is not read on).
std::optional<TImageSize> ReadJpegSize(const std::filesystem::path& path);

}  // namespace kestrova
