// The images list over a folder of 1,000 screenshots: the list reads only the JPEG headers, so it
// should stay far below a full decode of the same files (target: 100 ms for the list).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "web/media_listing.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;
constexpr int kWidth = 854;  // the GamePad screen
constexpr int kHeight = 480;

std::vector<unsigned char> ReadAll(const fs::path& path) {
  std::vector<unsigned char> bytes(fs::file_size(path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) throw std::runtime_error("read failed");
  std::fclose(f);
  return bytes;
}

// The folder of generated JPEGs, made once for all benchmarks and removed at exit.
struct TBenchFolder {
  std::string Path;  // with the trailing delimiter
  ~TBenchFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
};

TBenchFolder MakeFolder() {
  std::string pattern = (fs::temp_directory_path() / "kestrova-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  tjhandle handle = tjInitCompress();
  for (int i = 0; i < kFiles; ++i) {
    for (size_t p = 0; p < rgb.size(); ++p) rgb[p] = static_cast<unsigned char>((p / 3 % kWidth + i * 5 + p % 3 * 40) & 0xFF);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
    const std::string path = pattern + "/screenshot " + std::to_string(i) + ".jpg";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(jpeg, 1, size, f);
    std::fclose(f);
    tjFree(jpeg);
  }
  tjDestroy(handle);
  return TBenchFolder{pattern + "/"};
}

const std::string& Folder() {
  static const TBenchFolder folder = MakeFolder();
  return folder.Path;
}

void BM_ImageList(benchmark::State& state) {
  const std::string& folder = Folder();
  for (auto _ : state) {
    auto images = kestrova::ListImages(folder);
    if (!images || images->size() != kFiles) state.SkipWithError("wrong list");
    benchmark::DoNotOptimize(kestrova::ImagesJson(*images));
  }
}
BENCHMARK(BM_ImageList)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// For comparison: reading and fully decoding the same files with TurboJPEG.
void BM_FullDecode(benchmark::State& state) {
  const std::string& folder = Folder();
  std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
  tjhandle handle = tjInitDecompress();
  for (auto _ : state) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::vector<unsigned char> bytes = ReadAll(entry.path());
      if (tjDecompress2(handle, bytes.data(), bytes.size(), pixels.data(), kWidth, 0, kHeight, TJPF_RGB, 0) != 0) {
        state.SkipWithError("decode failed");
      }
    }
  }
  tjDestroy(handle);
}
BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
