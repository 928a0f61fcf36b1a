#pragma once
// Pairing a console's browser with the code the PC shows: a right code gives the browser a random
// token (its cookie) whose hash joins the approved consoles, and the code changes. Wrong codes are
// limited per address and in all, so that the million codes cannot be tried.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "settings/console_approvals.h"

namespace kestrova {

inline constexpr std::string_view PairingCookieName = "kestrova_console";

class TConsolePairing {
 public:
  using TClock = std::chrono::steady_clock;

  static constexpr int WrongCodesPerAddress = 5;  // within Window, then a pause of Window
  static constexpr int WrongCodesInAll = 20;      // within Window, from all addresses together
  static constexpr std::chrono::seconds Window{60};

  explicit TConsolePairing(TConsoleApprovals& approvals);

  // The six digits the PC shows now.
  std::string Code() const;

  struct TAttempt {
    enum class TResult { Paired, WrongCode, TooManyAttempts };
    TResult Result = TResult::WrongCode;
    std::string Token;                   // Paired: what the browser keeps in its cookie
    std::chrono::seconds RetryAfter{0};  // TooManyAttempts: how long until the next try counts
    std::string Error;                   // Paired, but the approval could not be saved
  };
  // address: the sender's IP address (what the limits count by); label: how the list shows it.
  TAttempt TryCode(const std::string& address, std::string_view code, const std::string& label,
                   TClock::time_point now = TClock::now());

  // True when token is the cookie of an approved console.
  bool IsPaired(std::string_view token) const;

  // Told the new code after a pairing (on the connection's thread).
  std::function<void(const std::string& code)> OnCodeChanged;

  TConsoleApprovals& Approvals;

 private:
  static std::string NewCode();
  void Forget(TClock::time_point now);

  struct TTries {
    std::deque<TClock::time_point> Wrong;
    TClock::time_point PausedUntil{};
  };
  mutable std::mutex Lock;
  std::string CurrentCode;
  std::map<std::string, TTries> ByAddress;
  std::deque<TClock::time_point> AllWrong;
};

}  // namespace kestrova
