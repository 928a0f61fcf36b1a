// The gate's verdict for one request line and its headers: what passes unpaired, what is sent to
// the pairing page and what is refused, with pairing on and off.

#include "web/request_gate.h"

#include <gtest/gtest.h>

#include "system/secrets.h"

namespace kestrova {
namespace {

using TVerdict = TGateDecision::TVerdict;

// Defined before Paired, which is built from it: constants in one source file are initialised from
// top to bottom.
const std::string Token = "0123456789abcdef0123456789abcdef";
// A whole header line, name and value, because Request() splits its lines itself. The cookie
// carries the token as it is, while the policy's Approved is asked about its hash.
const std::string Paired = "Cookie: kestrova_console=" + Token;
// This header alone turns a case into a WebSocket request here; no case adds an Upgrade or
// Connection header.
const std::string Key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==";

// Builds a request by hand, with no socket or parser, so a case controls exactly which headers the
// gate sees. Method and Command are both set from the one string and so can't disagree.
TWebRequest Request(const std::string& method, const std::string& path, std::vector<std::string> headers) {
  TWebRequest request;
  request.Method = method;
  request.Command = CommandFromMethod(method);
  request.Path = path;
  for (const std::string& line : headers) {
    const size_t colon = line.find(':');
    request.Headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    request.RawHeaders.push_back(line);
  }
  return request;
}

struct TCase {
  const char* Name;
  bool Pairing;
  const char* Method;
  const char* Path;
  std::vector<std::string> Headers;
  TVerdict Verdict;
  // The 0 in the other rows is a filler that is not compared.
  int Status;  // when refused
};

TEST(RequestGateTest, VerdictsFromTheRequestLineAndHeadersAlone) {
  const std::string host = "Host: 192.168.1.10:8080";
  // A Host that is foreign or can't be read gives 421, even with an approved cookie or with
  // pairing off; the other refusals give 403. The upper-case paths check that a path matches
  // whatever its case.
  const TCase cases[] = {
      {"an open file", true, "GET", "/kestrova.css", {host}, TVerdict::Pass, 0},
      {"an open file, HEAD", true, "HEAD", "/INFO.HTML", {host}, TVerdict::Pass, 0},
      {"the pairing page", true, "GET", "/pair", {host}, TVerdict::Pass, 0},
      {"a page unpaired goes to pairing", true, "GET", "/", {host}, TVerdict::ToPairing, 0},
      {"the media list unpaired", true, "GET", "/api/images", {host}, TVerdict::ToPairing, 0},
      {"a WebSocket on an open file", true, "GET", "/info.html", {host, Key}, TVerdict::Refuse, 403},
      {"a WebSocket on the pairing page", true, "GET", "/pair", {host, Key}, TVerdict::Refuse, 403},
      {"a WebSocket by POST", true, "POST", "/logo.png", {host, Key}, TVerdict::Refuse, 403},
      {"a body on a GET of an open file", true, "GET", "/kestrova.js", {host, "Content-Length: 5"}, TVerdict::Refuse, 403},
      {"a chunked GET", true, "GET", "/kestrova.js", {host, "Transfer-Encoding: chunked"}, TVerdict::Refuse, 403},
      {"a post of input", true, "POST", "/button", {host, "Content-Length: 30"}, TVerdict::Refuse, 403},
      {"a PUT of an open file", true, "PUT", "/favicon.ico", {host}, TVerdict::Refuse, 403},
      {"a delete", true, "DELETE", "/api/images/a.jpg", {host}, TVerdict::Refuse, 403},
      {"OPTIONS", true, "OPTIONS", "/info.html", {host}, TVerdict::Refuse, 403},
      {"the pairing form", true, "POST", "/pair", {host, "Content-Length: 13"}, TVerdict::Pass, 0},
      {"the pairing form from another site", true, "POST", "/pair", {host, "Origin: http://evil.example"},
       TVerdict::Refuse, 403},
      {"paired: a WebSocket", true, "GET", "/", {host, Key, Paired}, TVerdict::Pass, 0},
      {"paired: a post", true, "POST", "/button", {host, Paired, "Content-Length: 30"}, TVerdict::Pass, 0},
      {"the layout unpaired: refused, not sent to pairing", true, "GET", "/layout.json", {host}, TVerdict::Refuse, 403},
      {"paired: the layout", true, "GET", "/layout.json", {host, Paired}, TVerdict::Pass, 0},
      {"paired: another site's read of the layout", true, "GET", "/LAYOUT.JSON",
       {host, Paired, "Origin: http://evil.example"}, TVerdict::Refuse, 403},
      {"pairing off: the layout", false, "GET", "/layout.json", {host}, TVerdict::Pass, 0},
      {"pairing off: another site's read of the layout", false, "GET", "/layout.json",
       {host, "Origin: http://evil.example"}, TVerdict::Refuse, 403},
      {"pairing off: another site's read of a page", false, "GET", "/", {host, "Origin: http://evil.example"},
       TVerdict::Pass, 0},
      {"a cookie of no approved console", true, "GET", "/", {host, Key, "Cookie: kestrova_console=ffff"},
       TVerdict::Refuse, 403},
      {"a foreign Host", true, "GET", "/kestrova.css", {"Host: attacker.example"}, TVerdict::Refuse, 421},
      {"a foreign Host, paired", true, "GET", "/", {"Host: attacker.example:8080", Paired}, TVerdict::Refuse, 421},
      {"a foreign Host, pairing off", false, "GET", "/api/videos", {"Host: attacker.example"}, TVerdict::Refuse, 421},
      {"an unreadable Host", false, "GET", "/", {"Host: [::1"}, TVerdict::Refuse, 421},
      {"this PC's name", false, "GET", "/", {"Host: gamingpc.local"}, TVerdict::Pass, 0},
      {"no Host (HTTP/1.0)", false, "GET", "/", {}, TVerdict::Pass, 0},
      {"pairing off: a WebSocket", false, "GET", "/info.html", {host, Key}, TVerdict::Pass, 0},
      {"pairing off: another site's WebSocket", false, "GET", "/", {host, Key, "Origin: http://evil.example"},
       TVerdict::Refuse, 403},
      {"pairing off: an upload from the own page", false, "POST", "/api/images",
       {host, "Origin: http://192.168.1.10:8080", "Content-Length: 300"}, TVerdict::Pass, 0},
  };
  // The policy keeps a pointer to this list, so it must outlive each JudgeRequest call. The
  // numeric address in host is not listed and passes all the same.
  const std::vector<std::string> ownHosts = {"gamingpc", "gamingpc.local"};
  for (const TCase& c : cases) {
    // Names the row in a failure message; the checks below are not fatal, so the remaining rows
    // still run.
    SCOPED_TRACE(c.Name);
    TGatePolicy policy;
    policy.RequirePairing = c.Pairing;
    policy.OwnHosts = &ownHosts;
    // Receives the SHA-256 of the cookie's value in hex, not the value. The cookie "ffff" hashes
    // to something else, so its row counts as unpaired.
    policy.Approved = [](const std::string& hash) { return hash == Sha256Hex(Token); };
    const TGateDecision decision = JudgeRequest(Request(c.Method, c.Path, c.Headers), policy);
    EXPECT_EQ(decision.Verdict, c.Verdict);
    if (c.Verdict == TVerdict::Refuse) EXPECT_EQ(decision.Status, c.Status);
  }
}

// Checks what a decision carries besides its verdict: whether a console was admitted, which one,
// and how large a body may be.
TEST(RequestGateTest, APairedRequestNamesItsTokenAndThePairingFormStaysSmall) {
  // OwnHosts stays unset, which suits these requests: neither has a Host header.
  TGatePolicy policy;
  policy.Approved = [](const std::string& hash) { return hash == Sha256Hex(Token); };
  const auto paired = JudgeRequest(Request("GET", "/", {Key, Paired}), policy);
  EXPECT_TRUE(paired.Admitted);
  EXPECT_EQ(paired.TokenHash, Sha256Hex(Token));
  // The largest 64-bit value: no Content-Length can exceed it, so the gate adds no bound for a
  // paired console.
  EXPECT_EQ(paired.BodyLimit, UINT64_MAX);

  // The trailing slash still reaches the pairing form. Without a cookie the request passes but is
  // not admitted, so Pass alone does not mean that the sender is paired.
  const auto form = JudgeRequest(Request("POST", "/pair/", {"Content-Length: 13"}), policy);
  EXPECT_EQ(form.Verdict, TVerdict::Pass);
  EXPECT_FALSE(form.Admitted);
  EXPECT_EQ(form.BodyLimit, PairingFormLimit);
}

}  // namespace
}  // namespace kestrova
