#pragma once
// The UDP server of the homebrew client: one input message per datagram, nothing sent back.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "intake/circular_buffer.h"
#include "access/peer_filter.h"
#include "access/sender_approval.h"

namespace kestrova {

class TUdpIntake {
 public:
  // queue: where texts go; nullptr means ThreadedStringQueue as it is at the time of a push.
  explicit TUdpIntake(TCircularBuffer* queue = nullptr);
  ~TUdpIntake();
  TUdpIntake(const TUdpIntake&) = delete;
  TUdpIntake& operator=(const TUdpIntake&) = delete;

  // Listens on every local IPv4 address at port (0 picks a free one). Throws std::runtime_error
  // when already active, TListenError (system/port_claim.h) when the port cannot be bound.
  void Start(uint16_t port);
  // Stops listening; datagrams already queued stay queued.
  void Stop();
  bool Active() const { return Running.load(); }
  uint16_t LocalPort() const { return BoundPort.load(); }

  TPeerFilter PeerFilter;
  // Which senders of the allowed networks are taken; null: all of them. Set before Start.
  TSenderApproval* Senders = nullptr;

  // Largest UDP payload, so any datagram is received whole.
  static constexpr size_t ReceiveBufferSize = 65535;

  // The read handler, on the listening thread: counts the request, decodes the payload as
  // UTF-8 (ill-formed bytes become U+FFFD) and pushes it.
  void IdUDPServerUDPRead(std::string_view bytes);

 private:
  struct TListener;
  // IdUDPServerUDPRead in its two steps: the listener reads on between them while more waits.
  void Add(std::string_view bytes);
  void HandleQueued();

  TCircularBuffer* Queue;
  std::mutex StartStopLock;
  std::unique_ptr<TListener> Listener;
  // Two, so that one reads while the other handles.
  std::array<std::thread, 2> Threads;
  std::atomic<bool> Running{false};
  std::atomic<uint16_t> BoundPort{0};
};

}  // namespace kestrova
