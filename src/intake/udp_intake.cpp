/*
 * Receives datagrams on one IPv4 socket and passes their texts to a queue. Each receive handler
 * checks the sender, adds the text, starts the next receive and then has the queue handled, unless
 * it is to read on first. Two threads run the same io_context, so one can receive while the other
 * is still handling. Start builds the listener and its threads; Stop joins the threads before it
 * destroys the listener.
 */
#include "intake/udp_intake.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "intake/read_ahead.h"
#include "intake/request_meter.h"
#include "text/utf8.h"

#include "system/port_claim.h"
#include "system/stage_times.h"
#include "system/thread_priority.h"

namespace kestrova {

namespace asio = boost::asio;
using asio::ip::udp;

struct TUdpIntake::TListener {
  // Declared before Socket, which is built on it and must be destroyed first.
  asio::io_context Io;
  udp::socket Socket{Io};
  udp::endpoint Sender;
  std::vector<char> Buffer = std::vector<char>(ReceiveBufferSize);
  TUdpIntake* Owner = nullptr;

  // Keeps one receive outstanding at a time. Buffer and Sender are shared by successive receives,
  // so the handler must be done with both before it calls Receive again.
  void Receive() {
    Socket.async_receive_from(asio::buffer(Buffer), Sender,
                              [this](const boost::system::error_code& ec, size_t size) {
                                if (ec == asio::error::operation_aborted) return;
                                MarkStage(TStage::Received);
                                // Other errors (an ICMP report on an earlier datagram) are not
                                // the listener's end: keep receiving.
                                if (!ec && Owner->PeerFilter.Allows(Sender.address()) &&
                                    (!Owner->Senders || Owner->Senders->Allows(Sender.address())))
                                  Owner->Add(std::string_view(Buffer.data(), size));
                                boost::system::error_code availableError;
                                const bool more = Socket.available(availableError) > 0;
                                const bool readOn = ReadAhead.ReadOn(more && !availableError);
                                // The next datagram is read on the other thread while this one
                                // handles: a pass that blocks does not leave the socket to fill
                                // up, where the newest datagrams would be the ones lost.
                                Receive();
                                if (!readOn) Owner->HandleQueued();
                              });
  }
  TReadAhead ReadAhead;  // used before the next receive is started, so by one thread at a time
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
  // No member has been changed yet, so Start can be called again after a failure.
  if (ec) throw TListenError("Could not listen on UDP port " + std::to_string(port) + ": " + ec.message(), ec);
  BoundPort = listener->Socket.local_endpoint().port();
  // Started before the threads, because run() returns at once when the io_context has no work.
  listener->Receive();
  Listener = std::move(listener);
  Running = true;
  for (auto& thread : Threads)
    thread = std::thread([io = &Listener->Io] {
      RaiseInputThreadPriority();
      io->run();
    });
}

void TUdpIntake::Stop() {
  std::lock_guard<std::mutex> lock(StartStopLock);
  if (!Listener) return;
  // Makes run() return without waiting for the pending receive; a handler already running finishes
  // first, and the joins wait for it. Stop must not be called from a handler, as a thread cannot
  // join itself.
  Listener->Io.stop();
  for (auto& thread : Threads)
    if (thread.joinable()) thread.join();
  Listener.reset();
  Running = false;
  BoundPort = 0;
}

void TUdpIntake::IdUDPServerUDPRead(std::string_view bytes) {
  Add(bytes);
  HandleQueued();
}

void TUdpIntake::Add(std::string_view bytes) {
  CountRequest();
  // With neither queue present, the request is still counted and the text is dropped.
  TCircularBuffer* queue = Queue ? Queue : ThreadedStringQueue;
  if (queue) queue->Add(DecodeUtf8Lossy(bytes));
}

void TUdpIntake::HandleQueued() {
  TCircularBuffer* queue = Queue ? Queue : ThreadedStringQueue;
  if (queue) queue->HandleQueued();
}

}  // namespace kestrova
