/*
 * Decides for each datagram whether its sender is accepted: approval switched off or loopback
 * first, then the approval list, then an open pairing. Any other address is refused, and the Told
 * set keeps repeated refusals from being announced again.
 */
#include "intake/sender_approval.h"

#include "intake/error_report.h"
#include "intake/peer_filter.h"

namespace kestrova {

TSenderApproval::TSenderApproval(TConsoleApprovals& approvals) : Approvals(approvals) {}

bool TSenderApproval::Allows(const boost::asio::ip::address& sender, TClock::time_point now) {
  const boost::asio::ip::address address = Unmapped(sender);
  if (!Required.load() || address.is_loopback()) return true;
  const std::string text = address.to_string();
  if (Approvals.AddressApproved(text)) return true;
  bool approve = false;
  bool tell = false;
  {
    // Lock covers just the decision. Approve takes the same non-recursive mutex, so it has to be
    // called after this block.
    std::lock_guard<std::mutex> lock(Lock);
    if (now < PairingUntil) {
      PairingUntil = {};  // one console per pairing
      approve = true;
    } else {
      tell = Told.insert(text).second;
    }
  }
  if (approve) {
    try {
      Approve(text);
    } catch (const std::exception& e) {
      ErrorReporter.Report(e.what());
    }
    if (OnApproved) OnApproved(text);
    return true;
  }
  if (tell && OnRefused) OnRefused(text);
  return false;
}

void TSenderApproval::OpenPairing(std::chrono::seconds length, TClock::time_point now) {
  std::lock_guard<std::mutex> lock(Lock);
  PairingUntil = now + length;
}

void TSenderApproval::Approve(const std::string& address) {
  {
    std::lock_guard<std::mutex> lock(Lock);
    // Once forgotten here, the address would be announced again if it were refused later.
    Told.erase(address);
  }
  Approvals.AddAddress(address, address);
}

}  // namespace kestrova
