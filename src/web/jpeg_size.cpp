#include "web/jpeg_size.h"

#include <turbojpeg.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "system/file_access.h"

namespace kestrova {

namespace {

// The header of most JPEGs fits into this; a file whose header does not (a large EXIF block with a
// thumbnail) is read further for a second try, up to kMostHeadBytes: a header that is not found
// by then belongs to no photo, and reading on would read a whole 60 MB file per listing.
constexpr size_t kHeadBytes = 16 * 1024;
constexpr size_t kMostHeadBytes = 1024 * 1024;

struct TDecompressor {
  tjhandle Handle = tjInitDecompress();
  ~TDecompressor() {
    if (Handle) tjDestroy(Handle);
  }
};

std::optional<TImageSize> HeaderSize(tjhandle handle, std::vector<unsigned char>& bytes) {
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                          &subsampling, &colorspace) != 0) {
    return std::nullopt;
  }
  if (width <= 0 || height <= 0) return std::nullopt;
  return TImageSize{width, height};
}

}  // namespace

std::optional<TImageSize> ReadJpegSize(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), std::fclose);
  if (!file) return std::nullopt;
  std::vector<unsigned char> bytes(kHeadBytes);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
  if (got < 4) return std::nullopt;
  bytes.resize(got);
  // Not starting with a start-of-image marker: no JPEG, whatever its name says.
  if (bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;

  // Per call: a thread_local one would outlive the C runtime's thread data on Windows.
  TDecompressor decompressor;
  if (!decompressor.Handle) return std::nullopt;
  if (auto size = HeaderSize(decompressor.Handle, bytes)) return size;
  if (got < kHeadBytes) return std::nullopt;

  // The header goes on past the first piece: read on (within the bound) and try again.
  bytes.resize(kMostHeadBytes);
  got += std::fread(bytes.data() + got, 1, kMostHeadBytes - got, file.get());
  bytes.resize(got);
  return HeaderSize(decompressor.Handle, bytes);
}

}  // namespace kestrova
