/*
 * Draws pairing codes and trades a right one for a token, with the window, its code and the
 * wrong-code counts as one state under Lock. The window is open while AutoOpen or UserEnd is set,
 * and CurrentCode holds digits just then. Methods ending in Locked expect the caller to hold Lock.
 * Methods that change the window take a snapshot with WindowLocked, release Lock and only then
 * call the callbacks, so a callback may call back into this object.
 */
#include "access/console_pairing.h"

#include <algorithm>
#include <cstdint>

#include <boost/asio/ip/address.hpp>

#include "access/peer_filter.h"
#include "system/secrets.h"

namespace kestrova {

namespace {

bool AnyBrowser(const TConsoleApprovals& approvals) {
  const auto consoles = approvals.List();
  return std::any_of(consoles.begin(), consoles.end(),
                     [](const TApprovedConsole& c) { return c.Kind == TApprovedConsole::TKind::Browser; });
}

// What the user typed, without the spaces and dashes the shown grouping invites.
std::string EnteredDigits(std::string_view code) {
  std::string digits;
  for (char c : code)
    if (c != ' ' && c != '-' && c != '\t') digits += c;
  return digits;
}

bool IsCodeShaped(std::string_view digits) {
  return digits.size() == TConsolePairing::CodeDigits &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string GroupedCode(std::string_view code) {
  if (code.size() != TConsolePairing::CodeDigits) return std::string(code);
  return std::string(code.substr(0, 4)) + " " + std::string(code.substr(4));
}

// Different spellings of one address share a key, because the key is the parsed address printed
// again; text that does not parse is its own key. The address itself comes first, which TryCode
// relies on when it spaces out notices.
std::vector<std::string> PairingBuckets(const std::string& address) {
  boost::system::error_code ec;
  const boost::asio::ip::address ip = Unmapped(boost::asio::ip::make_address(address, ec));
  if (ec) return {address};
  if (!ip.is_v6()) return {ip.to_string()};
  // One host on IPv6 usually holds a whole /64: its addresses together count as one (per link for
  // link-local ones).
  const boost::asio::ip::address_v6 network = Slash64(ip.to_v6());
  // The scope comes off before printing, since to_string could put it between the prefix and
  // "/64", and is added back as a number: link-local addresses on interface 3 give "fe80::/64%3".
  boost::asio::ip::address_v6 plain = network;
  plain.scope_id(0);
  std::string prefix = plain.to_string() + "/64";
  if (network.scope_id() != 0) prefix += "%" + std::to_string(network.scope_id());
  return {ip.to_string(), prefix};
}

TConsolePairing::TConsolePairing(TConsoleApprovals& approvals) : Approvals(approvals) {
  AutoOpen = !AnyBrowser(approvals);
  if (AutoOpen) CurrentCode = NewCode();
}

std::string TConsolePairing::NewCode() {
  // Uniform over 00000000..99999999: draws past the last whole 10^8 are drawn again.
  constexpr uint32_t kLimit = 4200000000u;
  uint32_t value = 0;
  do {
    const std::string bytes = SecureRandomBytes(4);
    value = 0;
    for (unsigned char b : bytes) value = (value << 8) | b;
  } while (value >= kLimit);
  // 1200000042 leaves 42, which becomes "00000042"; without the padding a small value would give
  // fewer than CodeDigits digits.
  std::string code = std::to_string(value % 100000000u);
  return std::string(CodeDigits - code.size(), '0') + code;
}

TConsolePairing::TWindow TConsolePairing::WindowLocked() const {
  TWindow window;
  window.Open = OpenLocked();
  if (!window.Open) return window;
  window.Code = CurrentCode;
  if (!AutoOpen) window.End = UserEnd;
  return window;
}

// True only when the window really closed, which the caller then has to report once Lock is
// released. A now equal to UserEnd is already due.
bool TConsolePairing::CloseIfDueLocked(TClock::time_point now) {
  if (!UserEnd || now < *UserEnd) return false;
  UserEnd.reset();
  if (AutoOpen) return false;  // still open, as before the user's window
  CurrentCode.clear();
  return true;
}

void TConsolePairing::TellWindow(const TWindow& window) {
  if (OnWindowChanged) OnWindowChanged(window);
}

TConsolePairing::TWindow TConsolePairing::Window(TClock::time_point now) {
  TWindow window;
  bool closed = false;
  {
    std::lock_guard<std::mutex> lock(Lock);
    closed = CloseIfDueLocked(now);
    window = WindowLocked();
  }
  if (closed) TellWindow(window);
  return window;
}

void TConsolePairing::OpenWindow(TClock::time_point now) {
  TWindow window;
  {
    std::lock_guard<std::mutex> lock(Lock);
    CurrentCode = NewCode();
    UserEnd = now + UserWindowLength;
    window = WindowLocked();
  }
  TellWindow(window);
}

void TConsolePairing::ConsolesChanged(TClock::time_point now) {
  unsigned seen = 0;
  {
    std::lock_guard<std::mutex> lock(Lock);
    if (PairingsUnderway > 0) return;
    seen = Pairings;
  }
  const bool paired = AnyBrowser(Approvals);
  TWindow window;
  {
    std::lock_guard<std::mutex> lock(Lock);
    // A pairing meanwhile makes what was read stale; the pairing itself decides then.
    if (PairingsUnderway > 0 || Pairings != seen || AutoOpen == !paired) return;
    // A user's window whose time is up has to go first, or it would count as open in before and
    // keep its old code.
    CloseIfDueLocked(now);
    const TWindow before = WindowLocked();
    AutoOpen = !paired;
    // An open window of the user's keeps its code; only its end changes.
    if (!before.Open) CurrentCode = NewCode();
    if (!OpenLocked()) CurrentCode.clear();
    window = WindowLocked();
    if (window.Open == before.Open && window.End == before.End) return;
  }
  TellWindow(window);
}

TConsolePairing::TBucket& TConsolePairing::BucketLocked(const std::string& key, TClock::time_point now) {
  if (auto it = Buckets.find(key); it != Buckets.end()) return it->second;
  // A new bucket: first forget the ones with nothing left in them, then, when still full, the one
  // whose last wrong code is oldest.
  for (auto it = Buckets.begin(); it != Buckets.end();) {
    auto& wrong = it->second.Wrong;
    while (!wrong.empty() && now - wrong.front() >= WrongCodeSpan) wrong.pop_front();
    it = wrong.empty() ? Buckets.erase(it) : std::next(it);
  }
  // After the sweep each bucket left holds at least one wrong code, so back() has a value to
  // compare.
  if (Buckets.size() >= MaxBuckets) {
    auto oldest = std::min_element(Buckets.begin(), Buckets.end(),
                                   [](const auto& a, const auto& b) { return a.second.Wrong.back() < b.second.Wrong.back(); });
    Buckets.erase(oldest);
  }
  return Buckets[key];
}

TConsolePairing::TAttempt TConsolePairing::TryCode(const std::string& address, std::string_view code,
                                                   const std::string& label, TClock::time_point now) {
  TAttempt attempt;
  TWindow window;
  bool closedByTime = false, paired = false, tellWrong = false;
  {
    std::lock_guard<std::mutex> lock(Lock);
    closedByTime = CloseIfDueLocked(now);
    if (!OpenLocked()) {
      attempt.Result = TAttempt::TResult::Closed;
    } else {
      const std::vector<std::string> keys = PairingBuckets(address);
      TClock::duration wait{0};
      for (const std::string& key : keys) {
        auto it = Buckets.find(key);
        if (it == Buckets.end()) continue;
        auto& wrong = it->second.Wrong;
        while (!wrong.empty() && now - wrong.front() >= WrongCodeSpan) wrong.pop_front();
        // With wrong codes at 0, 10, 20, 30 and 40 seconds, a try at 60 waits 0 + 300 - 60 = 240
        // seconds, until the first one leaves the span. The longest wait among the keys wins.
        if (static_cast<int>(wrong.size()) >= WrongCodesPerBucket) wait = std::max(wait, wrong.front() + WrongCodeSpan - now);
      }
      const std::string digits = EnteredDigits(code);
      // Decided before the code is compared, so even the right code is refused during the wait.
      // The refused try is not counted and does not lengthen the wait.
      if (wait > TClock::duration::zero()) {
        attempt.Result = TAttempt::TResult::TooManyAttempts;
        attempt.RetryAfter = std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(wait));
      } else if (SameSecret(digits, CurrentCode)) {
        attempt.Result = TAttempt::TResult::Paired;
        attempt.Token = HexText(SecureRandomBytes(16));
        paired = true;
        // The window closes under the same lock that accepted the code, so two browsers sending
        // the same code at once cannot both pair.
        AutoOpen = false;
        UserEnd.reset();
        CurrentCode.clear();
        ++PairingsUnderway;
        ++Pairings;
        for (const std::string& key : keys) Buckets.erase(key);
      } else {
        attempt.Result = TAttempt::TResult::WrongCode;
        // Only a guess counts: anything else cannot match, so it tells nothing.
        if (IsCodeShaped(digits)) {
          for (const std::string& key : keys) BucketLocked(key, now).Wrong.push_back(now);
          if (auto own = Buckets.find(keys.front()); own != Buckets.end()) {
            auto& told = own->second.Told;
            tellWrong = !told || now - *told >= NoticeEvery;
            if (tellWrong) told = now;
          }
        }
      }
    }
    window = WindowLocked();
  }
  if (closedByTime) TellWindow(window);
  if (tellWrong && OnWrongCode) OnWrongCode(address);
  if (!paired) return attempt;

  // The list is written with Lock released. When that throws, the browser still gets its token,
  // with the reason in Note, and PairingsUnderway still goes down; left raised, it would make
  // ConsolesChanged return early from then on.
  try {
    Approvals.AddBrowser(label, Sha256Hex(attempt.Token));
  } catch (const std::exception& e) {
    attempt.Note = e.what();
  }
  {
    std::lock_guard<std::mutex> lock(Lock);
    --PairingsUnderway;
    ++Pairings;
  }
  if (OnPaired) OnPaired(label);
  TellWindow(window);
  return attempt;
}

// Hashes the token as TryCode did for AddBrowser, so the list is searched by hash; the pairing
// window plays no part.
bool TConsolePairing::IsPaired(std::string_view token) const {
  if (token.empty()) return false;
  return Approvals.BrowserApproved(Sha256Hex(token));
}

}  // namespace kestrova
