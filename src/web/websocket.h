#pragma once
// The WebSocket endpoint: any request that carries a key header is upgraded, and each text
// message it sends afterwards becomes one input message. The server sends only the screen
// layout, as a text frame, when the socket opens and whenever the layout changes.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include <boost/beast/http/message.hpp>

#include "intake/circular_buffer.h"
#include "web/screen_layout.h"
#include "web/web_connection.h"
#include "web/web_request.h"

namespace kestrova {

// The key of the first raw header line that, lower-cased, begins with "sec-websocket-key:",
// trimmed and in its own letter case; nothing when no line does.
std::optional<std::string> FindWebSocketKey(const TWebRequest& request);

// Accepts the upgrade request (whose key FindWebSocketKey found), which writes the 101 answer,
// then reads messages as RFC 6455 asks (pong to ping, close echoed, fragments joined) until the
// client closes, a protocol error, an oversized message or invalid UTF-8 ends it with its close
// code, the connection fails, or closing is raised. Each complete text message is pushed onto
// queue (nullptr: ThreadedStringQueue); binary messages are dropped. With a layout, its JSON
// (ScreenLayoutJson) goes out right after the handshake and again whenever its version changes,
// within LayoutCheckInterval while no frame comes; sent by this thread between reads only.
void ServeWebSocket(TWebConnection& connection, const boost::beast::http::request_header<>& request,
                    TCircularBuffer* queue, const std::atomic<bool>& closing, const IScreenLayout* layout = nullptr);

// How long a socket with nothing to read waits before it looks at the layout again.
inline constexpr std::chrono::milliseconds LayoutCheckInterval{50};

}  // namespace kestrova
