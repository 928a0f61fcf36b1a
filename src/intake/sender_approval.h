#pragma once
// Which homebrew consoles (UDP senders) may drive the PC. A datagram carries no code, so senders
// are approved by address: this PC itself needs no approval (a local program could inject input
// anyway, and a browser cannot send UDP), approved addresses are taken, and while pairing is open
// the first new sender is approved and saved. Everyone else is dropped unread; the face is told
// once per address so that it can ask the user or say how to approve it.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include <boost/asio/ip/address.hpp>

#include "settings/console_approvals.h"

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

  // Told once per address and run that a sender was refused (on the listening thread).
  std::function<void(const std::string& address)> OnRefused;
  // Told when open pairing approved a sender (on the listening thread).
  std::function<void(const std::string& address)> OnApproved;

  TConsoleApprovals& Approvals;

 private:
  std::mutex Lock;
  std::set<std::string> Told;
  TClock::time_point PairingUntil{};
};

}  // namespace kestrova
