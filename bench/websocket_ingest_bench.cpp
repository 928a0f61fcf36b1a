// WebSocket ingest: small text frames on one connection, from the socket into the input queue.
// Reports frames per second pushed (items_per_second). The second argument: 0 without a screen
// layout (the socket only receives), 1 with the program's layout of three regions, 2 with one
// region dragged 100 times a second meanwhile (each change goes out on the socket).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "app/screen_layout_source.h"
#include "web/web_data_module.h"

namespace {

using namespace kestrova;

// Times how long a prepared batch of masked frames takes to pass through a real loopback
// connection and come out of the queue. The server, the connection and the batch are set up once,
// outside the timed loop. In each round the main thread sends the batch while a consumer thread
// empties the queue until it pops the END marker.
std::string MaskedFrame(const std::string& payload) {
  std::string f;
  f.push_back(static_cast<char>(0x81));
  // Lengths below 126 fit in the second byte beside the mask bit. The 158-byte message used here
  // takes the longer form: 0xFE, then 0x00 0x9E, high byte first. Two length bytes reach 65535 at
  // most.
  if (payload.size() < 126) {
    f.push_back(static_cast<char>(0x80 | payload.size()));
  } else {
    f.push_back(static_cast<char>(0x80 | 126));
    f.push_back(static_cast<char>(payload.size() >> 8));
    f.push_back(static_cast<char>(payload.size() & 0xFF));
  }
  const char key[4] = {0x11, 0x22, 0x33, 0x44};
  f.append(key, 4);
  for (size_t i = 0; i < payload.size(); ++i) f.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
  return f;
}

int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  int one = 1;
  // Without this the tail of a batch, which holds the END marker, could wait for an
  // acknowledgement and distort the time.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void BM_WebSocketIngest(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const int layoutKind = static_cast<int>(state.range(1));
  TControlBindings bindings;
  TScreenRegions regions(bindings);
  regions.AddRegion(0, "Jump", {0, 0, 50, 50}, true, "Leap");
  regions.AddRegion(0, "Fire", {300, 190, 427, 240}, true);
  regions.AddRegion(0, "Off", {100, 100, 150, 150}, false);
  TScreenLayoutSource layout(regions);
  TCircularBuffer queue(10);
  TWebDataModule module(&queue);
  if (layoutKind > 0) module.ScreenLayout = &layout;
  module.HTTPServer.Start(0);
  const int fd = Connect(module.HTTPServer.LocalPort());
  SendAll(fd, "GET / HTTP/1.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
  char answer[512];
  recv(fd, answer, sizeof answer, 0);

  // A GamePad message of the usual size, then a marker that ends one round.
  const std::string message =
      R"({"wiiUGamePad":{"hold":32768,"tpTouch":0,"tpX":0,"tpY":0,"lStickX":0.25,"lStickY":-0.5,)"
      R"("rStickX":0,"rStickY":0,"accX":0.01,"accY":-1,"accZ":0.02,"volume":30}})";
  std::string batch;
  for (int i = 0; i < frames - 1; ++i) batch += MaskedFrame(message);
  batch += MaskedFrame("END");

  for (auto _ : state) {
    std::atomic<bool> seen{false};
    std::atomic<bool> failed{false};
    std::thread consumer([&] {
      std::string text;
      while (queue.WaitAndPop(text, failed))
        if (text == "END") {
          seen = true;
          return;
        }
    });
    // This thread stands for the window's: the only one that edits the regions.
    std::mutex dragLock;
    std::condition_variable dragStop;
    bool dragging = layoutKind == 2;
    std::thread drag([&] {
      std::unique_lock<std::mutex> lock(dragLock);
      for (float x = 1; dragging; x = x >= 370 ? 1 : x + 1) {
        regions.SetRect(*regions[0], {x, 0, x + 50, 50});
        dragStop.wait_for(lock, std::chrono::milliseconds(10), [&] { return !dragging; });
      }
    });
    bool sent = SendAll(fd, batch);
    // The consumer gives up when the frames stop coming.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sent && !seen.load() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!seen.load()) {
      failed = true;
      queue.WakeWaiters();
    }
    consumer.join();
    {
      std::lock_guard<std::mutex> lock(dragLock);
      dragging = false;
    }
    dragStop.notify_all();
    drag.join();
    if (!seen.load()) {
      state.SkipWithError("the frames did not all arrive");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * frames);
  close(fd);
}
BENCHMARK(BM_WebSocketIngest)
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Args({20000, 2})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
