// A request line and headers through the gate: whatever they say, an unpaired request never passes
// with a WebSocket key, a body or a method other than GET or HEAD (bar the pairing form, whose body
// stays small) nor for the user's own data, and a foreign Host never passes at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include "text/ascii_case.h"
#include "web/http_server.h"
#include "web/request_gate.h"
#include "web/request_origin.h"
#include "web/websocket.h"

namespace http = boost::beast::http;
using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> ownHosts = {"gamingpc", "gamingpc.local"};
  http::request_parser<http::empty_body> parser;
  parser.header_limit(64 * 1024);
  boost::system::error_code ec;
  parser.put(boost::asio::buffer(data, size), ec);
  if (ec || !parser.is_header_done()) return 0;
  const TWebRequest request = MakeRequest(parser.get(), {}, "192.168.1.23", 50000);

  for (const bool pairing : {true, false}) {
    TGatePolicy policy;
    policy.RequirePairing = pairing;
    policy.OwnHosts = &ownHosts;
    // One approved token: "approved" (SHA-256 of it).
    policy.Approved = [](const std::string& hash) {
      return hash == "2687f86ed6784b8a5fca36e6c468e12aa44dc3c7e8137e3160d1a95079bdcd02";
    };
    const TGateDecision decision = JudgeRequest(request, policy);
    const bool passes = decision.Verdict == TGateDecision::TVerdict::Pass;
    if (passes && !KnownHost(request, ownHosts)) __builtin_trap();
    if (!pairing || decision.Admitted) continue;
    const bool reading = request.Command == THTTPCommand::hcGET || request.Command == THTTPCommand::hcHEAD;
    const bool plain = reading && !FindWebSocketKey(request) && !HasBody(request);
    const bool pairingForm = request.Command == THTTPCommand::hcPOST && IsPairingPath(request.Path) &&
                             decision.BodyLimit <= PairingFormLimit && !FindWebSocketKey(request);
    if (passes && !plain && !pairingForm) __builtin_trap();
    // The user's own data (the screen layout) is refused, not even sent to the pairing page.
    if (IsOwnDataPath(request.Path) && decision.Verdict != TGateDecision::TVerdict::Refuse) __builtin_trap();
    if (decision.Verdict == TGateDecision::TVerdict::Refuse && decision.Status != 403 && decision.Status != 421)
      __builtin_trap();
  }
  return 0;
}
