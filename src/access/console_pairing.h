#pragma once
// Pairing a console's browser with the code the PC shows. A code is taken only while a pairing
// window is open: the user opened one ("Pair a console…", --pair; it ends at the first pairing or
// after five minutes), or no browser console is paired (it ends at the first pairing). Every
// opening draws a new code of eight digits. A right code gives the browser a random token (its
// cookie) whose hash joins the approved consoles.
// Wrong codes are limited per address and per IPv6 /64, never by a budget everyone shares: others
// cannot use up the owner's tries, and 64 addresses get 320 guesses in five minutes out of 10^8.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/console_approvals.h"

namespace kestrova {

inline constexpr std::string_view PairingCookieName = "kestrova_console";

class TConsolePairing {
 public:
  using TClock = std::chrono::steady_clock;

  static constexpr size_t CodeDigits = 8;
  static constexpr std::chrono::minutes UserWindowLength{5};
  static constexpr int WrongCodesPerBucket = 5;  // within WrongCodeSpan; then the bucket waits
  static constexpr std::chrono::minutes WrongCodeSpan{5};
  static constexpr size_t MaxBuckets = 4096;      // past it the bucket idle longest is dropped
  static constexpr std::chrono::minutes NoticeEvery{1};  // OnWrongCode, per address

  // Opens the window at once when approvals holds no browser console.
  explicit TConsolePairing(TConsoleApprovals& approvals);

  struct TWindow {
    bool Open = false;
    std::string Code;                       // while open: the digits to enter
    std::optional<TClock::time_point> End;  // while open: when it closes by itself; none: only at a pairing
  };
  // The window as it is now; one whose time is up closes here (OnWindowChanged is told).
  TWindow Window(TClock::time_point now = TClock::now());
  bool WindowOpen(TClock::time_point now = TClock::now()) { return Window(now).Open; }
  std::optional<TClock::time_point> WindowEnd(TClock::time_point now = TClock::now()) { return Window(now).End; }
  // The code of the open window; empty while closed.
  std::string Code(TClock::time_point now = TClock::now()) { return Window(now).Code; }

  // The user asks to pair a console: a new code, taken for UserWindowLength or until a pairing.
  void OpenWindow(TClock::time_point now = TClock::now());
  // The approved list changed (the core calls this after every change of the list, its own or
  // another program's): with no browser console left, the window opens again as at a first start.
  void ConsolesChanged(TClock::time_point now = TClock::now());

  struct TAttempt {
    enum class TResult { Paired, WrongCode, TooManyAttempts, Closed };
    TResult Result = TResult::WrongCode;
    std::string Token;                   // Paired: what the browser keeps in its cookie
    std::chrono::seconds RetryAfter{0};  // TooManyAttempts: how long until the next try counts
    std::string Note;                    // Paired, but the approval could not be saved: why
  };
  // address: the sender's IP address (what the limits count by); code: the digits as entered
  // (spaces and dashes are ignored); label: how the list shows the console.
  TAttempt TryCode(const std::string& address, std::string_view code, const std::string& label,
                   TClock::time_point now = TClock::now());

  // True when token is the cookie of an approved console.
  bool IsPaired(std::string_view token) const;

  // Told on the thread that caused it (a connection's, or the one that asked), never while a lock
  // is held; set them before the server starts.
  std::function<void(const TWindow& window)> OnWindowChanged;
  std::function<void(const std::string& address)> OnWrongCode;  // once per address and NoticeEvery
  std::function<void(const std::string& label)> OnPaired;        // after the console is in the list

  TConsoleApprovals& Approvals;

 private:
  struct TBucket {
    std::deque<TClock::time_point> Wrong;  // the wrong codes within WrongCodeSpan, oldest first
    std::optional<TClock::time_point> Told;
  };

  static std::string NewCode();
  bool OpenLocked() const { return AutoOpen || UserEnd.has_value(); }
  TWindow WindowLocked() const;
  bool CloseIfDueLocked(TClock::time_point now);
  TBucket& BucketLocked(const std::string& key, TClock::time_point now);
  void TellWindow(const TWindow& window);

  mutable std::mutex Lock;
  bool AutoOpen = false;                     // nothing paired: open until a pairing
  std::optional<TClock::time_point> UserEnd;  // the user's window, while open
  std::string CurrentCode;                    // empty while closed
  int PairingsUnderway = 0;                   // paired, not in the list yet
  unsigned Pairings = 0;                      // counts starts and ends of pairings
  std::map<std::string, TBucket> Buckets;     // an address, or "prefix/64"
};

// The eight digits as the PC shows them: "1234 5678".
std::string GroupedCode(std::string_view code);

// The limit buckets an address counts against: itself, and for IPv6 its /64 as well.
std::vector<std::string> PairingBuckets(const std::string& address);

}  // namespace kestrova
