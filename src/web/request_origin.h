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

// True when Host is absent (HTTP/1.0) or names this PC: an IP literal (any port), "localhost" or
// one of ownHostNames (lower case). A page whose site name its owner points at this PC carries
// that name, whatever the request.
bool KnownHost(const TWebRequest& request, const std::vector<std::string>& ownHostNames);

// True when the Host is known and Origin (if sent) is an http:// origin of the same host and port
// as Host. Requests without Origin pass: old console browsers send none, and a browser always
// sends it with a cross-site POST or WebSocket.
bool FromOwnPages(const TWebRequest& request, const std::vector<std::string>& ownHostNames);

// The names this machine answers to in a Host header, in lower case: its host name, its first
// label when the name has a domain, and each with ".local" (the name mDNS gives it).
std::vector<std::string> OwnHostNames();

}  // namespace kestrova
