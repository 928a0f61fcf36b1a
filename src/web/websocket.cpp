#include "web/websocket.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "intake/request_meter.h"
#include "intake/utf8.h"
#include "intake/ascii_case.h"

namespace kestrova {

std::string WebSocketAcceptKey(std::string_view key) {
  std::string input(key);
  input += WebSocketGuid;
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(encoded), static_cast<size_t>(length));
}

std::optional<std::string> FindWebSocketKey(const TWebRequest& request) {
  static constexpr std::string_view kPrefix = "sec-websocket-key:";
  for (const auto& line : request.RawHeaders) {
    if (!EqualsIgnoringCase(std::string_view(line).substr(0, kPrefix.size()), kPrefix)) continue;
    std::string_view key(line);
    key.remove_prefix(kPrefix.size());
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.front()))) key.remove_prefix(1);
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.remove_suffix(1);
    return std::string(key);
  }
  return std::nullopt;
}

void ServeWebSocket(TWebConnection& connection, std::string_view key, TCircularBuffer* queue,
                    const std::atomic<bool>& closing) {
  connection.Write("HTTP/1.1 101 Switching Protocols\r\n"
                   "Connection: Upgrade\r\n"
                   "Upgrade: websocket\r\n"
                   "Sec-WebSocket-Accept: " + WebSocketAcceptKey(key) + "\r\n"
                   "Content-Type: text/html; charset=utf-8\r\n"
                   "Content-Length: 0\r\n\r\n");
  std::string payload;
  try {
    while (connection.Connected() && !closing.load()) {
      CountRequest();
      unsigned char head[2];
      connection.ReadExact(head, 2);
      const int opcode = head[0] & 0x0F;
      if ((head[1] & 0x80) == 0) break;  // clients must mask
      uint64_t length = head[1] & 0x7F;
      if (length == 126) {
        unsigned char ext[2];
        connection.ReadExact(ext, 2);
        length = (uint64_t{ext[0]} << 8) | ext[1];
      } else if (length == 127) {
        unsigned char ext[8];
        connection.ReadExact(ext, 8);
        length = 0;
        for (unsigned char b : ext) length = (length << 8) | b;
      }
      // Input messages are a few kilobytes; a larger frame (or a 64-bit length with its top
      // bit set) would only let a client exhaust memory.
      if (length > connection.Limits.MaxFramePayload) break;
      unsigned char mask[4];
      connection.ReadExact(mask, 4);
      payload.resize(static_cast<size_t>(length));
      if (length) connection.ReadExact(payload.data(), payload.size());
      if (opcode == 8) break;
      if (opcode != 1) continue;  // continuation, binary, ping, pong, reserved: dropped
      for (size_t j = 0; j < payload.size(); ++j) payload[j] = static_cast<char>(payload[j] ^ mask[j % 4]);
      if (!IsValidUtf8(payload)) break;
      TCircularBuffer* target = queue ? queue : ThreadedStringQueue;
      if (target) target->Push(payload);
    }
  } catch (const std::exception&) {
    // The client went away or the server stopped: the connection just ends.
  }
}

}  // namespace kestrova
