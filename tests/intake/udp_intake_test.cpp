// The UDP intake over real sockets on 127.0.0.1.

#include "intake/udp_intake.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "intake/http_parser.h"
#include "intake/request_meter.h"
#include "take_texts.h"

namespace kestrova {
namespace {

using testing::TakeTexts;

// Returns void because the ASSERT macros leave the enclosing function with a plain return; a
// failed assertion therefore ends this helper, not the test that called it.
void SendDatagram(uint16_t port, const std::string& payload) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // An empty payload is still sent as a datagram with no bytes, and sendto then returns 0, which
  // equals the payload size.
  ASSERT_EQ(::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
            static_cast<ssize_t>(payload.size()));
  ::close(fd);
}

TEST(UdpIntakeTest, EachDatagramIsOneTextWithIllFormedBytesReplaced) {
  TCircularBuffer queue(10);
  TUdpIntake intake(&queue);
  // Port 0 lets the system pick a free port, so LocalPort has to be asked for the real one after
  // Start.
  intake.Start(0);
  ASSERT_TRUE(intake.Active());
  SendDatagram(intake.LocalPort(), "{\"a\":1}");
  // The byte 0xFF cannot occur in UTF-8, so the text must arrive with U+FFFD in its place, the
  // three bytes EF BF BD.
  SendDatagram(intake.LocalPort(), "bad \xFF byte");
  SendDatagram(intake.LocalPort(), "");
  // 60000 bytes stay below the 65507 that one UDP datagram can carry over IPv4, so this must
  // arrive as one uncut text.
  const std::string big(60000, 'x');
  SendDatagram(intake.LocalPort(), big);
  const auto texts = TakeTexts(queue, 4);
  const std::vector<std::string> expected = {"{\"a\":1}", "bad \xEF\xBF\xBD byte", "", big};
  EXPECT_EQ(texts, expected);
}

TEST(UdpIntakeTest, NothingArrivesWhileStoppedAndItRestartsOnANewPort) {
  TCircularBuffer queue(10);
  TUdpIntake intake(&queue);
  intake.Start(0);
  const uint16_t first = intake.LocalPort();
  intake.Stop();
  EXPECT_FALSE(intake.Active());
  // Sending to a port nobody listens on still succeeds for an unconnected UDP socket, so the
  // helper's assertion holds here too.
  SendDatagram(first, "{}");
  EXPECT_TRUE(TakeTexts(queue, 1, 200).empty());
  intake.Start(0);
  // The refused second Start must leave the running intake as it was, which the datagram after it
  // shows.
  EXPECT_THROW(intake.Start(0), std::runtime_error);
  SendDatagram(intake.LocalPort(), "again");
  EXPECT_EQ(TakeTexts(queue, 1), std::vector<std::string>{"again"});
}

TEST(UdpIntakeTest, APortInUseFails) {
  TCircularBuffer queue(10);
  TUdpIntake first(&queue), second(&queue);
  first.Start(0);
  EXPECT_THROW(second.Start(first.LocalPort()), std::runtime_error);
  EXPECT_FALSE(second.Active());
}

TEST(UdpIntakeTest, RefusedSendersAreIgnored) {
  TCircularBuffer queue(10);
  TUdpIntake intake(&queue);
  intake.PeerFilter.SetNetworks({*TPeerFilter::ParseNetwork("192.168.0.0/16")});
  intake.Start(0);
  SendDatagram(intake.LocalPort(), "{}");
  EXPECT_TRUE(TakeTexts(queue, 1, 200).empty());
  // The filter changes while the intake runs; the next datagram must pass without a restart.
  intake.PeerFilter.SetAllowAnySender(true);
  SendDatagram(intake.LocalPort(), "{}");
  EXPECT_EQ(TakeTexts(queue, 1).size(), 1u);
}

TEST(UdpIntakeTest, ADatagramPressesAOnTheFirstProController) {
  TCircularBuffer queue(10);
  std::atomic<int> updates{0};
  THTTPParser parser(false, [&] { ++updates; }, queue);
  TUdpIntake intake(&queue);
  intake.Start(0);
  // hold is a bit mask: 16 is 0x10, the bit of A. Order 1 is the controller at index 0.
  SendDatagram(intake.LocalPort(), "{\"wiiUProControllers\":[{\"order\":1,\"hold\":16}]}");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (updates.load() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Stops the test before it reads the controls if the update did not come within the three
  // seconds.
  ASSERT_EQ(updates.load(), 1);
  TGameControlButton* a = nullptr;
  for (auto& control : parser.Controllers.ProControllers[0]->Controls)
    if (control->Name == "A") a = control->AsButton();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->Pressed);
}

}  // namespace
}  // namespace kestrova
