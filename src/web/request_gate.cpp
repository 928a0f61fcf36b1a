#include "web/request_gate.h"

#include "text/ascii_case.h"
#include "system/secrets.h"
#include "access/console_pairing.h"
#include "web/pairing_gate.h"
#include "web/request_origin.h"
#include "web/websocket.h"

namespace kestrova {

bool HasBody(const TWebRequest& request) {
  for (const auto& [name, value] : request.Headers) {
    if (EqualsIgnoringCase(name, "Transfer-Encoding")) return true;
    // Compared as text, so "0" alone means no body: "00" or an empty value counts as one and gets
    // the stricter treatment.
    if (EqualsIgnoringCase(name, "Content-Length") && TrimAscii(value, " \t") != "0") return true;
  }
  return false;
}

bool IsPairingPath(std::string_view path) { return EqualsIgnoringCase(path, "/pair") || EqualsIgnoringCase(path, "/pair/"); }

bool IsOwnDataPath(std::string_view path) { return EqualsIgnoringCase(path, "/layout.json"); }

TGateDecision JudgeRequest(const TWebRequest& request, const TGatePolicy& policy) {
  static const std::vector<std::string> kNoNames;
  const std::vector<std::string>& ownHosts = policy.OwnHosts ? *policy.OwnHosts : kNoNames;
  TGateDecision decision;
  const auto refuse = [&decision](int status) {
    decision.Verdict = TGateDecision::TVerdict::Refuse;
    decision.Status = status;
    return decision;
  };
  if (!KnownHost(request, ownHosts)) return refuse(421);

  const bool upgrade = FindWebSocketKey(request).has_value();
  const bool body = HasBody(request);
  const bool reading = request.Command == THTTPCommand::hcGET || request.Command == THTTPCommand::hcHEAD;
  const bool plainRead = reading && !upgrade && !body;
  const bool ownData = IsOwnDataPath(request.Path);
  if ((!plainRead || ownData) && !FromOwnPages(request, ownHosts)) return refuse(403);
  if (!policy.RequirePairing) return decision;

  const std::string cookie = CookieValue(request, PairingCookieName);
  if (!cookie.empty() && policy.Approved) {
    std::string hash = Sha256Hex(cookie);
    if (policy.Approved(hash)) {
      decision.Admitted = true;
      decision.TokenHash = std::move(hash);
      return decision;
    }
  }
  if (plainRead && !ownData) {
    if (!IsPublicPath(request.Path)) decision.Verdict = TGateDecision::TVerdict::ToPairing;
    return decision;
  }
  if (request.Command == THTTPCommand::hcPOST && !upgrade && IsPairingPath(request.Path)) {
    decision.BodyLimit = PairingFormLimit;
    return decision;
  }
  return refuse(403);
}

}  // namespace kestrova
