#pragma once
// Where requests that drive the PC (a WebSocket handshake, POST /button, an upload, a delete) may
// come from. Browsers send them for any page the user has open: a page of another site posting to
// 127.0.0.1, or a site whose name its owner points at this PC (DNS rebinding). Both show in the
// headers a browser cannot be made to leave out.

#include <string>
#include <string_view>
#include <vector>

#include "web/web_request.h"

namespace kestrova {

// True when Host (if sent) is an IP literal, "localhost" or one of ownHostNames (lower case), and
// Origin (if sent) is an http:// origin of the same host and port as Host. Requests without Origin pass: old console
// browsers send none, and a browser always sends it with a cross-site POST or WebSocket.
bool FromOwnPages(const TWebRequest& request, const std::vector<std::string>& ownHostNames);

// The names this machine answers to in a Host header: its host name, in lower case.
std::vector<std::string> OwnHostNames();

}  // namespace kestrova
