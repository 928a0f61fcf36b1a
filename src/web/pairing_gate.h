#pragma once
// Which requests an unpaired console may make, and the pairing page itself.

#include <string>
#include <string_view>

#include "access/console_pairing.h"
#include "web/web_request.h"

namespace kestrova {

// The value of the named cookie in the request's Cookie headers; empty when absent.
std::string CookieValue(const TWebRequest& request, std::string_view name);

// The style sheets, scripts, fonts and pictures the pages (the pairing page among them) load,
// and the help page: open to everyone. Compared like the routes, without regard to case.
bool IsPublicPath(std::string_view path);

// How the approved list names a console: its address and what its user agent says it is.
std::string ConsoleLabel(const std::string& address, std::string_view userAgent);

// GET "/pair": the form. POST "/pair" with "code=NNNN NNNN": a right code sets the cookie and
// sends the browser to the menu; a wrong one shows the form again with why. While no pairing
// window is open, both get a page that says how to open one on the PC (a POST with status 403).
void AnswerPairPage(TConsolePairing& pairing, const TWebRequest& request, TWebResponse& response);

// A refusal (403, or 421 for a foreign Host) with the short default page; the connection closes.
void SendRefusal(TWebResponse& response, int status);

}  // namespace kestrova
