// Memory and time of uploads in the real headless program: N clients each upload one large file
// at the same time (the resident memory of the program is sampled all along), then one request
// of many parts under the same name is timed.
//   kestrova_upload_memory [--program PATH] [--uploads N] [--megabytes M] [--parts P]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "program_process.h"

namespace {

namespace fs = std::filesystem;
using kestrova::bench::Fail;
using kestrova::bench::TProgram;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Measures a child process from outside: main starts it on fresh temporary folders, then runs
// Upload on one thread per client while a sampler thread reads the child's resident memory. Upload
// builds a multipart request by hand and turns a failure in Connect, SendAll or ReadStatus into
// status 0, so main only has to count the 204 answers. The sampler is stopped before the second
// measurement, one request of many tiny parts. The final verdict rests on answers and file sizes,
// not on the memory or time figures.
fs::path MakeTempFolder(const char* name) {
  std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) Fail("mkdtemp failed");
  return pattern;
}

int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// send may take only part of the data, so the loop moves on by what was accepted. MSG_NOSIGNAL
// turns a connection closed by the peer into a false result instead of a SIGPIPE that would end
// the benchmark.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The status code of the answer, 0 when none came.
int ReadStatus(int fd) {
  std::string answer;
  char buffer[4096];
  while (answer.find("\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    answer.append(buffer, static_cast<size_t>(n));
  }
  // In "HTTP/1.1 204 No Content" the code starts at offset 9, after the version and a space. An
  // answer of 12 characters or fewer counts as none.
  return answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
}

// One upload request of the given parts (name, content) on a new connection; its status.
int Upload(uint16_t port, const std::vector<std::pair<std::string, const std::string*>>& parts) {
  const std::string boundary = "----KestrovaUploadMemory";
  std::vector<std::string> heads;
  // The closing line is two dashes, the boundary, two dashes and CRLF: 24 + 6 = 30 bytes here. The
  // loop adds each head, its content and the CRLF after it. The sum becomes the Content-Length, so
  // it must change together with what is sent below.
  size_t length = boundary.size() + 6;
  for (const auto& [name, content] : parts) {
    heads.push_back("--" + boundary + "\r\nContent-Disposition: form-data; name=\"datafile\"; filename=\"" + name +
                    "\"\r\nContent-Type: image/jpeg\r\n\r\n");
    length += heads.back().size() + content->size() + 2;
  }
  const int fd = Connect(port);
  if (fd < 0) return 0;
  std::string request = "POST /api/images HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
                        boundary + "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
  bool sent = true;
  for (size_t i = 0; i < parts.size() && sent; ++i) {
    request += heads[i];
    const std::string& content = *parts[i].second;
    // Content over 64 KiB is sent in slices straight from the caller's string, after whatever was
    // gathered so far, so that the clients do not each copy a large file. Smaller content is
    // gathered in request, so thousands of tiny parts go out in one SendAll call.
    if (content.size() > 64 * 1024) {
      sent = SendAll(fd, request.data(), request.size());
      request.clear();
      for (size_t at = 0; at < content.size() && sent; at += 64 * 1024)
        sent = SendAll(fd, content.data() + at, std::min<size_t>(64 * 1024, content.size() - at));
    } else {
      request += content;
    }
    request += "\r\n";
  }
  request += "--" + boundary + "--\r\n";
  const int status = sent && SendAll(fd, request.data(), request.size()) ? ReadStatus(fd) : 0;
  ::close(fd);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = KESTROVA_PROGRAM_PATH;
  int uploads = 16;
  size_t megabytes = 60;
  int parts = 4000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // An option given last without its value falls through to the usage text and exit status 2.
    // For the numbers, atoi gives 0 for text that is none, which max raises to 1.
    if (arg == "--program" && hasValue) {
      program = argv[++i];
    } else if (arg == "--uploads" && hasValue) {
      uploads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--megabytes" && hasValue) {
      megabytes = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--parts" && hasValue) {
      parts = std::max(1, std::atoi(argv[++i]));
    } else {
      std::printf("usage: kestrova_upload_memory [--program PATH] [--uploads N] [--megabytes M] [--parts P]\n");
      return arg == "--help" ? 0 : 2;
    }
  }

  const fs::path media = MakeTempFolder("kestrova-upload-media");
  const fs::path config = MakeTempFolder("kestrova-upload-config");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  TProgram kestrova(program,
                    {"--headless", "--port", "0", "--media", media.string(), "--no-pairing", "--output",
                     "log:/dev/null"},
                    TProgram::TOutput::Quiet);
  const uint16_t port = kestrova.Port;
  const long startKb = kestrova.ResidentKb();

  // Content that is the same for every client: the client's own memory is not what is measured.
  std::string content(megabytes * 1024 * 1024, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 2654435761u) >> 13);

  std::atomic<bool> sampling{true};
  std::atomic<long> peakKb{startKb};
  std::thread sampler([&] {
    while (sampling.load()) {
      const long kb = kestrova.ResidentKb();
      if (kb > peakKb.load()) peakKb = kb;
      std::this_thread::sleep_for(2ms);
    }
  });
  // Sized before the threads start: each client writes its own element, so no lock is needed.
  std::vector<int> statuses(static_cast<size_t>(uploads));
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  for (int i = 0; i < uploads; ++i)
    clients.emplace_back([&, i] { statuses[static_cast<size_t>(i)] = Upload(port, {{"big" + std::to_string(i) + ".jpg", &content}}); });
  for (auto& client : clients) client.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  sampling = false;
  sampler.join();
  // A peak shorter than the 2 ms pause between samples can escape the sampler, so the high-water
  // mark is reported as well. It is read here, before the request of many parts can raise it.
  const long highWaterKb = kestrova.HighWaterKb();
  const int answered = static_cast<int>(std::count(statuses.begin(), statuses.end(), 204));
  int whole = 0;
  for (int i = 0; i < uploads; ++i) {
    std::error_code ec;
    // file_size gives the largest possible value on an error, so a missing file does not count as
    // whole. Only sizes are compared, not bytes.
    if (fs::file_size(media / ("big" + std::to_string(i) + ".jpg"), ec) == content.size()) ++whole;
  }
  std::printf("%d concurrent uploads of %zu MiB: %d answered 204, %d files whole, %.2f s (%.0f MiB/s in all)\n",
              uploads, megabytes, answered, whole, seconds, static_cast<double>(uploads * megabytes) / seconds);
  std::printf("resident memory: %.1f MB at start, %.1f MB at most while uploading (sampled), %.1f MB high-water mark\n",
              startKb / 1024.0, peakKb.load() / 1024.0, highWaterKb / 1024.0);
  // Removed so that the count of files further down covers only what the x.jpg request saved.
  for (int i = 0; i < uploads; ++i) fs::remove(media / ("big" + std::to_string(i) + ".jpg"));

  // Many small parts of one name.
  std::vector<std::string> small(static_cast<size_t>(parts));
  std::vector<std::pair<std::string, const std::string*>> list;
  for (int i = 0; i < parts; ++i) {
    small[static_cast<size_t>(i)] = std::to_string(i);
    list.emplace_back("x.jpg", &small[static_cast<size_t>(i)]);
  }
  const auto manyStart = Clock::now();
  const int status = Upload(port, list);
  const double manySeconds = std::chrono::duration<double>(Clock::now() - manyStart).count();
  size_t saved = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(media)) ++saved;
  std::printf("%d parts named x.jpg in one request: status %d, %zu files saved, %.3f s\n", parts, status, saved,
              manySeconds);

  if (!kestrova.Alive()) Fail("the program ended: " + kestrova.HowItEnded());
  fs::remove_all(media);
  fs::remove_all(config);
  const bool ok = answered == uploads && whole == uploads && status == 204;
  if (!ok) std::printf("FAILED: not every upload was answered and saved whole\n");
  return ok ? 0 : 1;
}
