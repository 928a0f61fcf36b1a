#pragma once
// The one gate every request passes, judged from its request line and headers alone, before any
// body is read: a refused request costs its sender nothing but one short answer.
//
// - Host must name this PC (no DNS rebinding), also with pairing off.
// - Anything that can drive the PC or change files (a WebSocket handshake, a body, a method other
//   than GET and HEAD) must come from this server's own pages, or from no page at all.
// - With pairing on, only a plain GET or HEAD of an open file (the pairing page, the help page and
//   what the pages load), and the pairing form's small POST, pass without an approved console's
//   cookie. Other plain GETs are sent to the pairing page, except those of the user's own data
//   that a page's script asks for (the screen layout): like everything else, they are refused.
//   Such data is also read only from this server's own pages.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "web/web_request.h"

namespace kestrova {

struct TGateDecision {
  enum class TVerdict { Pass, Refuse, ToPairing };
  TVerdict Verdict = TVerdict::Pass;
  int Status = 0;           // Refuse: 421 (foreign Host) or 403
  bool Admitted = false;    // the request carries an approved console's cookie
  std::string TokenHash;    // that cookie's hash: when it is revoked, the connection ends
  uint64_t BodyLimit = UINT64_MAX;  // the pairing form needs a few bytes, nothing more
};

struct TGatePolicy {
  bool RequirePairing = true;
  const std::vector<std::string>* OwnHosts = nullptr;  // besides IP literals and "localhost"
  // Whether a token hash (SHA-256 hex of the cookie's value) belongs to an approved console.
  std::function<bool(const std::string& tokenHash)> Approved;
};

// The largest body the unpaired pairing form may send.
inline constexpr uint64_t PairingFormLimit = 1024;

TGateDecision JudgeRequest(const TWebRequest& request, const TGatePolicy& policy);

// Whether the request announces a body (a length above 0, or any transfer coding).
bool HasBody(const TWebRequest& request);

// "/pair" and "/pair/", as the route matches them.
bool IsPairingPath(std::string_view path);

// "/layout.json", as the route matches it: what a paired console's page reads of the user's
// settings.
bool IsOwnDataPath(std::string_view path);

}  // namespace kestrova
