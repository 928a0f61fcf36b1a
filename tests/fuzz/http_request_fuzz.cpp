// A request through the HTTP parser and the route table, with a media folder: it may read, upload
// and delete inside the media folder, and must never touch anything beside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "access/console_approvals.h"
#include "access/console_pairing.h"
#include "web/web_data_module.h"

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using namespace kestrova;

// <tmp>/kestrova-fuzz-<pid>/media holds the media; a file beside it must stay as it is.
struct TPlace {
  fs::path Root = fs::temp_directory_path() / ("kestrova-fuzz-" + std::to_string(::getpid()));
  fs::path Media = Root / "media";
  fs::path Outside = Root / "outside.jpg";
  TPlace() {
    fs::create_directories(Media / "sub");
    std::ofstream(Outside) << "keep";
    std::ofstream(Media / "a.jpg") << "jpeg";
    std::ofstream(Media / "clip.mp4") << "mp4";
  }
  // Back to the seed files, so that uploads do not pile up over a run.
  void Reset() const {
    static const std::set<std::string> seeds = {"sub", "a.jpg", "clip.mp4"};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Media, ec))
      if (!seeds.count(entry.path().filename().string())) fs::remove_all(entry.path(), ec);
  }
  size_t EntriesBesideMedia() const {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(Root)) (void)entry, ++n;
    return n;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TPlace place;
  static TConsoleApprovals approvals;
  static TConsolePairing pairing(approvals);
  static TCircularBuffer queue(10);
  static TWebDataModule* module = [] {
    auto* m = new TWebDataModule(&queue);
    m->SetMediaFolder(place.Media.string());
    // Pairing off, so that the media routes are reached; the pairing page is a route like any other.
    m->Pairing = &pairing;
    return m;
  }();
  static boost::asio::io_context io;
  static TServerLimits limits;

  http::request_parser<http::string_body> parser;
  parser.body_limit(1 << 20);
  parser.eager(true);
  boost::system::error_code ec;
  parser.put(boost::asio::buffer(data, size), ec);
  if (!ec && !parser.is_done()) parser.put_eof(ec);
  if (ec || !parser.is_done()) return 0;

  TWebRequest request = MakeRequest(parser.get(), std::move(parser.get().body()), "192.168.1.23", 50000);
  // A connection whose socket is not open: a WebSocket handshake fails at once.
  TWebConnection connection(boost::asio::ip::tcp::socket(io), limits);
  TWebContext context{connection, &parser.get()};
  TWebResponse response;
  try {
    module->HTTPServer.RunEvent(context, request, response);
  } catch (const std::exception&) {
    // The server answers 500 with the message: a handled outcome.
  }
  std::string text;
  while (queue.Pop(text)) {
  }
  std::ifstream outside(place.Outside);
  std::string kept;
  outside >> kept;
  if (kept != "keep" || place.EntriesBesideMedia() != 2) __builtin_trap();  // something left the media folder
  place.Reset();
  return 0;
}
