#include "web/console_pairing.h"

#include <cstdint>

#include "system/secrets.h"

namespace kestrova {

TConsolePairing::TConsolePairing(TConsoleApprovals& approvals) : Approvals(approvals), CurrentCode(NewCode()) {}

std::string TConsolePairing::NewCode() {
  // Uniform over 000000..999999: draws past the last whole million are drawn again.
  constexpr uint32_t kLimit = 4294000000u;
  uint32_t value = 0;
  do {
    const std::string bytes = SecureRandomBytes(4);
    value = 0;
    for (unsigned char b : bytes) value = (value << 8) | b;
  } while (value >= kLimit);
  std::string code = std::to_string(value % 1000000);
  return std::string(6 - code.size(), '0') + code;
}

std::string TConsolePairing::Code() const {
  std::lock_guard<std::mutex> lock(Lock);
  return CurrentCode;
}

void TConsolePairing::Forget(TClock::time_point now) {
  while (!AllWrong.empty() && now - AllWrong.front() >= Window) AllWrong.pop_front();
  for (auto it = ByAddress.begin(); it != ByAddress.end();) {
    auto& wrong = it->second.Wrong;
    while (!wrong.empty() && now - wrong.front() >= Window) wrong.pop_front();
    if (wrong.empty() && it->second.PausedUntil <= now)
      it = ByAddress.erase(it);
    else
      ++it;
  }
}

TConsolePairing::TAttempt TConsolePairing::TryCode(const std::string& address, std::string_view code,
                                                   const std::string& label, TClock::time_point now) {
  TAttempt attempt;
  std::string newCode;
  {
    std::lock_guard<std::mutex> lock(Lock);
    Forget(now);
    TTries& tries = ByAddress[address];
    const auto left = [now](TClock::time_point until) {
      return std::chrono::ceil<std::chrono::seconds>(until - now);
    };
    if (tries.PausedUntil > now) {
      attempt.Result = TAttempt::TResult::TooManyAttempts;
      attempt.RetryAfter = left(tries.PausedUntil);
      return attempt;
    }
    if (static_cast<int>(AllWrong.size()) >= WrongCodesInAll) {
      attempt.Result = TAttempt::TResult::TooManyAttempts;
      attempt.RetryAfter = left(AllWrong.front() + Window);
      return attempt;
    }
    if (!SameSecret(code, CurrentCode)) {
      tries.Wrong.push_back(now);
      AllWrong.push_back(now);
      if (static_cast<int>(tries.Wrong.size()) >= WrongCodesPerAddress) tries.PausedUntil = now + Window;
      attempt.Result = TAttempt::TResult::WrongCode;
      return attempt;
    }
    attempt.Result = TAttempt::TResult::Paired;
    attempt.Token = HexText(SecureRandomBytes(16));
    CurrentCode = NewCode();
    newCode = CurrentCode;
    ByAddress.erase(address);
  }
  try {
    Approvals.AddBrowser(label, Sha256Hex(attempt.Token));
  } catch (const std::exception& e) {
    attempt.Error = e.what();
  }
  if (OnCodeChanged) OnCodeChanged(newCode);
  return attempt;
}

bool TConsolePairing::IsPaired(std::string_view token) const {
  // A request without a token is refused before hashing or a lookup.
  if (token.empty()) return false;
  return Approvals.BrowserApproved(Sha256Hex(token));
}

}  // namespace kestrova
