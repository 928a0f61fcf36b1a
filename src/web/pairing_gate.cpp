#include "web/pairing_gate.h"

#include <array>

#include "text/ascii_case.h"
#include "system/error_report.h"
#include "web/console_browser.h"
#include "web/resources.h"

namespace kestrova {

namespace {

// A pairing page is never kept: what it says changes with the pairing window.
void SendPage(TWebResponse& response, int status, std::string text) {
  response.ResponseNo = status;
  response.ContentType = "text/html";
  response.CharSet = "utf-8";
  response.AddHeader("Cache-Control", "no-store");
  response.SetText(std::move(text));
}

// message is put between the tags without escaping, so it must be ready HTML; the callers below
// pass fixed text and a number of seconds. An empty one leaves the paragraph out.
void SendPairPage(TWebResponse& response, int status, const std::string& message) {
  const std::string paragraph =
      message.empty() ? std::string() : "<p id=\"pair-message\" class=\"text-danger lead\">" + message + "</p>";
  SendPage(response, status, FormatPage(LoadResourceText("DATA_PAIR"), paragraph));
}

// No code is taken now: the page says how to open pairing on the PC.
void SendClosedPage(TWebResponse& response, int status) {
  SendPage(response, status, LoadResourceText("DATA_PAIRCLOSED"));
}

}  // namespace

// The first cookie of that name wins, and its name must match in case, unlike the header's. The
// value starts after the first "=", so "a=1; b=x=y" gives x=y for b. A missing cookie and an empty
// one both give an empty string.
std::string CookieValue(const TWebRequest& request, std::string_view name) {
  for (const auto& [header, value] : request.Headers) {
    if (!EqualsIgnoringCase(header, "Cookie")) continue;
    std::string_view rest(value);
    while (!rest.empty()) {
      const size_t end = rest.find(';');
      const std::string_view pair = TrimAscii(rest.substr(0, end), " \t");
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      const size_t equals = pair.find('=');
      if (equals != std::string_view::npos && TrimAscii(pair.substr(0, equals), " \t") == name)
        return std::string(TrimAscii(pair.substr(equals + 1), " \t"));
    }
  }
  return {};
}

bool IsPublicPath(std::string_view path) {
  static constexpr std::array<std::string_view, 14> kPublic = {
      "/kestrova.css",
      "/kestrova.js",
      "/favicon.ico",
      "/logo.png",
      "/info.html",
      "/jquery.min.js",
      "/mustache.min.js",
      "/bootstrap-filestyle.min.js",
      "/bootstrap/js/bootstrap.min.js",
      "/bootstrap/css/bootstrap.min.css",
      "/bootstrap/css/bootstrap-theme.min.css",
      "/font-awesome/css/font-awesome.min.css",
      "/font-awesome/fonts/fontawesome-webfont.woff",
      "/pair",
  };
  // The whole path must match, so a path below or beside an entry is not public.
  for (std::string_view entry : kPublic)
    if (EqualsIgnoringCase(path, entry)) return true;
  return false;
}

std::string ConsoleLabel(const std::string& address, std::string_view userAgent) {
  // The agent is lowered once, so the texts looked for must be lower case. One of them contains
  // another, and the longer must be tested first or it would never be reached.
  const std::string agent = AsciiLower(userAgent);
  const char* name = "browser";
  if (agent.find("wiiu") != std::string::npos)
    name = "Wii U";
  else if (agent.find("new nintendo 3ds") != std::string::npos)
    name = "New 3DS";
  else if (agent.find("nintendo 3ds") != std::string::npos)
    name = "3DS";
  else if (agent.find("nintendo switch") != std::string::npos)
    name = "Switch";
  return address + " (" + name + ")";
}

void AnswerPairPage(TConsolePairing& pairing, const TWebRequest& request, TWebResponse& response) {
  if (request.Command != THTTPCommand::hcPOST) {
    if (pairing.IsPaired(CookieValue(request, PairingCookieName))) {
      response.Redirect("/");
      return;
    }
    if (!pairing.WindowOpen()) return SendClosedPage(response, 200);
    return SendPairPage(response, 200, "");
  }
  std::string code;
  for (const std::string& param : request.Params())
    if (param.rfind("code=", 0) == 0) code = std::string(TrimAscii(std::string_view(param).substr(5), " \t"));
  const auto attempt = pairing.TryCode(request.RemoteAddress, code, ConsoleLabel(request.RemoteAddress, request.UserAgent));
  using TResult = TConsolePairing::TAttempt::TResult;
  switch (attempt.Result) {
    case TResult::Paired:
      if (!attempt.Note.empty()) ErrorReporter.Report(attempt.Note);
      // Ten years: the console stays paired until the user removes it on the PC.
      response.AddHeader("Set-Cookie", std::string(PairingCookieName) + "=" + attempt.Token +
                                           "; Path=/; Max-Age=315360000; HttpOnly; SameSite=Strict");
      response.AddHeader("Cache-Control", "no-store");
      response.Redirect("/");
      return;
    case TResult::Closed:
      return SendClosedPage(response, 403);
    case TResult::WrongCode:
      return SendPairPage(response, 200, "That is not the code Kestrova shows. Look again and enter it once more.");
    case TResult::TooManyAttempts:
      response.AddHeader("Retry-After", std::to_string(attempt.RetryAfter.count()));
      return SendPairPage(response, 429,
                          "Too many wrong codes. Wait " + std::to_string(attempt.RetryAfter.count()) +
                              " seconds, then enter the code Kestrova shows.");
  }
}

void SendRefusal(TWebResponse& response, int status) {
  // The reset must come first: it drops headers and text set so far, and would wipe the status as
  // well if it came later.
  response = TWebResponse{};
  response.ResponseNo = status;
  response.CloseConnection = true;
}

}  // namespace kestrova
