#include "intake/udp_intake.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "intake/request_meter.h"
#include "intake/utf8.h"

#include "system/port_claim.h"
#include "system/thread_priority.h"

namespace kestrova {

namespace asio = boost::asio;
using asio::ip::udp;

struct TUdpIntake::TListener {
  asio::io_context Io;
  udp::socket Socket{Io};
  udp::endpoint Sender;
  std::vector<char> Buffer = std::vector<char>(ReceiveBufferSize);
  TUdpIntake* Owner = nullptr;

  void Receive() {
    Socket.async_receive_from(asio::buffer(Buffer), Sender,
                              [this](const boost::system::error_code& ec, size_t size) {
                                if (ec == asio::error::operation_aborted) return;
                                // Other errors (an ICMP report on an earlier datagram) are not
                                // the listener's end: keep receiving.
                                if (!ec && Owner->PeerFilter.Allows(Sender.address()) &&
                                    (!Owner->Senders || Owner->Senders->Allows(Sender.address())))
                                  Owner->IdUDPServerUDPRead(std::string_view(Buffer.data(), size));
                                Receive();
                              });
  }
};

TUdpIntake::TUdpIntake(TCircularBuffer* queue) : Queue(queue) {}

TUdpIntake::~TUdpIntake() { Stop(); }

void TUdpIntake::Start(uint16_t port) {
  std::lock_guard<std::mutex> lock(StartStopLock);
  if (Running.load()) throw std::runtime_error("The UDP server is already active");
  auto listener = std::make_unique<TListener>();
  listener->Owner = this;
  boost::system::error_code ec;
  listener->Socket.open(udp::v4(), ec);
  if (!ec) ClaimPort(listener->Socket, ec);
  if (!ec) listener->Socket.bind(udp::endpoint(udp::v4(), port), ec);
  if (ec) throw TListenError("Could not listen on UDP port " + std::to_string(port) + ": " + ec.message(), ec);
  BoundPort = listener->Socket.local_endpoint().port();
  listener->Receive();
  Listener = std::move(listener);
  Running = true;
  Thread = std::thread([io = &Listener->Io] {
    RaiseInputThreadPriority();
    io->run();
  });
}

void TUdpIntake::Stop() {
  std::lock_guard<std::mutex> lock(StartStopLock);
  if (!Listener) return;
  Listener->Io.stop();
  if (Thread.joinable()) Thread.join();
  Listener.reset();
  Running = false;
  BoundPort = 0;
}

void TUdpIntake::IdUDPServerUDPRead(std::string_view bytes) {
  CountRequest();
  TCircularBuffer* queue = Queue ? Queue : ThreadedStringQueue;
  if (queue) queue->Push(DecodeUtf8Lossy(bytes));
}

}  // namespace kestrova
