#pragma once
// Which homebrew consoles (UDP senders) may drive the PC. A datagram carries no code, so senders
// are approved by address: this PC itself needs no approval (a local program could inject input
// anyway, and a browser cannot send UDP), approved addresses are taken, and while pairing is open
// the first new sender is approved and saved. Everyone else is dropped unread; the face is told
// once per address so that it can ask the user or say how to approve it, within bounds that forged
// source addresses cannot push (a fixed number of remembered addresses, a few notices a second).

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include <boost/asio/ip/address.hpp>

#include "access/console_approvals.h"

namespace kestrova {

class TSenderApproval {
 public:
  using TClock = std::chrono::steady_clock;

  explicit TSenderApproval(TConsoleApprovals& approvals);

  // On the listening thread, for every datagram that passed the network filter.
  bool Allows(const boost::asio::ip::address& sender, TClock::time_point now = TClock::now());

  // Lowered: every sender of the local networks is taken (the user turned pairing off).
  std::atomic<bool> Required{true};

  // The first sender that is not approved yet and sends within this time is approved and saved.
  void OpenPairing(std::chrono::seconds length, TClock::time_point now = TClock::now());
  // Approves and saves an address (the window's "Allow", --allow). Throws std::runtime_error when
  // the list cannot be saved (the approval holds for this run).
  void Approve(const std::string& address);

  // Told that a sender was refused (on the listening thread): once per address while it is among
  // the last RememberedRefusals told, and at most NoticesPerSecond times a second in all.
  std::function<void(const std::string& address)> OnRefused;
  // Told when open pairing approved a sender (on the listening thread).
  std::function<void(const std::string& address)> OnApproved;

  static constexpr size_t RememberedRefusals = 1024;
  static constexpr int NoticesPerSecond = 5;

  TConsoleApprovals& Approvals;

 private:
  // True when the refusal of address is to be told now; remembers it then. Under Lock.
  bool TakeNotice(const std::string& address, TClock::time_point now);

  std::mutex Lock;
  // The addresses told, least recently refused first, and where each one sits in that list.
  std::list<std::string> Told;
  std::unordered_map<std::string, std::list<std::string>::iterator> ToldAt;
  // When the last NoticesPerSecond notices were given, oldest at NextNotice (a ring).
  std::array<TClock::time_point, NoticesPerSecond> NoticeTimes{};
  size_t NextNotice = 0;
  size_t NoticesGiven = 0;
  TClock::time_point PairingUntil{};
};

}  // namespace kestrova
