#include "access/sender_approval.h"

#include "system/error_report.h"
#include "access/peer_filter.h"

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
    std::lock_guard<std::mutex> lock(Lock);
    if (now < PairingUntil) {
      PairingUntil = {};  // one console per pairing
      approve = true;
    } else {
      tell = TakeNotice(text, now);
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

bool TSenderApproval::TakeNotice(const std::string& address, TClock::time_point now) {
  if (const auto known = ToldAt.find(address); known != ToldAt.end()) {
    // Still refused and still sending: kept longest, so a console that keeps trying is not told
    // again when other senders pass by.
    Told.splice(Told.end(), Told, known->second);
    return false;
  }
  // Each notice is a log line or a question in the window, and forged source addresses could make
  // them without end: no more than NoticesPerSecond in any second. A sender refused past that is
  // not remembered; a real console sends many times a second, so it is told once the flood ends.
  const size_t oldest = NextNotice;
  if (NoticesGiven >= NoticeTimes.size() && now - NoticeTimes[oldest] < std::chrono::seconds(1)) return false;
  NoticeTimes[oldest] = now;
  NextNotice = (oldest + 1) % NoticeTimes.size();
  ++NoticesGiven;
  if (Told.size() >= RememberedRefusals) {
    ToldAt.erase(Told.front());
    Told.pop_front();
  }
  ToldAt.emplace(address, Told.insert(Told.end(), address));
  return true;
}

void TSenderApproval::OpenPairing(std::chrono::seconds length, TClock::time_point now) {
  std::lock_guard<std::mutex> lock(Lock);
  PairingUntil = now + length;
}

void TSenderApproval::Approve(const std::string& address) {
  {
    std::lock_guard<std::mutex> lock(Lock);
    if (const auto known = ToldAt.find(address); known != ToldAt.end()) {
      Told.erase(known->second);
      ToldAt.erase(known);
    }
  }
  Approvals.AddAddress(address, address);
}

}  // namespace kestrova
