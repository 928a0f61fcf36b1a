/*
 * Speaks HTTP/1.1 and WebSocket to a local server at the level of bytes, so that tests can also
 * send malformed input and see exactly what comes back. Received bytes collect in Pending;
 * ReadResponse and ReadFrame take one complete answer or frame off its front and leave the rest
 * for the next call. Upgrade must succeed before frames are exchanged, and both protocols then
 * share the same buffer. Request, Upgrade and the reading calls throw on failure, while Send,
 * WaitClosed and NothingArrives report it as a bool.
 */
#pragma once
// A deliberately plain HTTP and WebSocket client for the server tests: POSIX sockets on
// 127.0.0.1 with receive time-outs, so that no test can hang.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../intake/take_texts.h"
#include "intake/circular_buffer.h"

namespace kestrova::testing {

struct TRawResponse {
  int Status = 0;
  std::string StatusLine;
  // Kept in order of arrival with repeats and original spelling, so tests can compare the whole
  // list.
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;

  // Gives the first match in any letter case. An absent field and an empty one both give "", so
  // HasHeader is needed to tell them apart.
  std::string Header(const std::string& name) const {
    for (const auto& [key, value] : Headers)
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
  }
  bool HasHeader(const std::string& name) const {
    for (const auto& h : Headers)
      if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return true;
    return false;
  }
};

class TTestClient {
 public:
  // from: the loopback address to connect from (127.0.0.2 looks like another host).
  explicit TTestClient(uint16_t port, int timeoutMs = 3000, const char* from = nullptr) {
    Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (Fd < 0) throw std::runtime_error("socket");
    // Set before connecting; on Linux the send time-out also limits how long connect may take.
    SetTimeout(timeoutMs);
    // The source address must be bound before connect. The port stays 0, so the system picks one.
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, from, &local.sin_addr);
      if (::bind(Fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) throw std::runtime_error("bind");
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
    // Without this, small writes could be held back until earlier ones are acknowledged.
    int one = 1;
    ::setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~TTestClient() {
    if (Fd >= 0) ::close(Fd);
  }
  // A copy would close the same descriptor a second time.
  TTestClient(const TTestClient&) = delete;
  TTestClient& operator=(const TTestClient&) = delete;

  void SetTimeout(int ms) {
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs. A value
    // of 0 means no limit to the socket, so a read could then block for good.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }

  // False when the peer has closed (or reset) the connection.
  bool Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      // send may accept just part of the bytes, hence the loop. MSG_NOSIGNAL turns a broken
      // connection into an error return instead of a SIGPIPE that would end the test program. A
      // send time-out gives false as well.
      const ssize_t n = ::send(Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads one answer; throws when the connection ends or times out first.
  TRawResponse ReadResponse(bool head = false) {
    TRawResponse response;
    size_t end;
    while ((end = Pending.find("\r\n\r\n")) == std::string::npos) Fill();
    const std::string header = Pending.substr(0, end);
    // Removes the header and its blank line; bytes already received beyond them belong to the body
    // or to the next answer.
    Pending.erase(0, end + 4);
    size_t lineEnd = header.find("\r\n");
    response.StatusLine = header.substr(0, lineEnd);
    // "HTTP/1.1 " takes nine characters, so the status digits are at positions 9 to 11.
    response.Status = std::stoi(response.StatusLine.substr(9, 3));
    // lineEnd stands at the line break in front of the next field. The last field has none behind
    // it, because the header was cut before the blank line, so find returns npos and the loop ends
    // after that field.
    while (lineEnd != std::string::npos) {
      const size_t start = lineEnd + 2;
      lineEnd = header.find("\r\n", start);
      const std::string line = header.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      response.Headers.emplace_back(line.substr(0, colon), value);
    }
    // These answers have no body even when they state a Content-Length; waiting for one would run
    // into the time-out.
    const bool noBody = head || response.Status < 200 || response.Status == 204 || response.Status == 304;
    // Without a Content-Length the body stays empty, and whatever follows is left in Pending.
    if (!noBody && response.HasHeader("Content-Length")) {
      const size_t length = std::stoul(response.Header("Content-Length"));
      while (Pending.size() < length) Fill();
      response.Body = Pending.substr(0, length);
      Pending.erase(0, length);
    }
    return response;
  }

  // extraHeaders is inserted as it stands, so each of its lines must bring its own line break.
  TRawResponse Request(const std::string& method, const std::string& target, const std::string& extraHeaders = "",
                       const std::string& body = "") {
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders;
    // POST states its length even when it is 0; other methods do so when there is a body.
    if (!body.empty() || method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n" + body;
    if (!Send(text)) throw std::runtime_error("send failed");
    return ReadResponse(method == "HEAD");
  }

  // True when the server closes the connection (EOF or reset) within the receive time-out,
  // without sending anything else first. Bytes received instead are appended to Pending.
  bool WaitClosed() {
    char buffer[4096];
    while (true) {
      // Looks at the socket alone: bytes that an earlier read left in Pending don't count as an
      // arrival.
      const ssize_t n = ::recv(Fd, buffer, sizeof buffer, 0);
      if (n == 0) return true;
      // A time-out sets a different errno and so gives false: the connection is still open.
      if (n < 0) return errno == ECONNRESET;
      Pending.append(buffer, static_cast<size_t>(n));
      return false;
    }
  }

  // True when nothing arrives (and the connection stays open) for the receive time-out.
  bool NothingArrives() {
    char c;
    // A byte that does arrive is consumed and not put into Pending, so after false the stream
    // can't be parsed any further. A closed connection returns 0 and is false too.
    const ssize_t n = ::recv(Fd, &c, 1, 0);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }

  // WebSocket: the handshake request with the given key header line.
  TRawResponse Upgrade(const std::string& path = "/", const std::string& keyLine =
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n") {
    if (!Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
              keyLine + "Sec-WebSocket-Version: 13\r\n\r\n"))
      throw std::runtime_error("send failed");
    // A 101 is read without a body, so frames that come right behind it stay in Pending for
    // ReadFrame.
    return ReadResponse();
  }

  // One client frame: masked unless told otherwise; lengthForm 0 picks the shortest form.
  static std::string Frame(int opcode, const std::string& payload, bool fin = true, bool masked = true,
                           int lengthForm = 0) {
    std::string f;
    // The top bit marks the last fragment: a whole text message starts with 0x81, the first of
    // several fragments with 0x01.
    f.push_back(static_cast<char>((fin ? 0x80 : 0) | opcode));
    const uint64_t n = payload.size();
    const unsigned char maskBit = masked ? 0x80 : 0;
    // 125 bytes still fit the 7-bit form, 126 to 65535 take 16 bits, and 65536 and more take 64.
    // Passing a form explicitly lets a test send a length that isn't in its shortest form; form 7
    // holds at most 125, as it shares its byte with the mask bit.
    if (lengthForm == 0) lengthForm = n < 126 ? 7 : n < 65536 ? 16 : 64;
    if (lengthForm == 7) {
      f.push_back(static_cast<char>(maskBit | n));
    } else if (lengthForm == 16) {
      // 126 announces two length bytes, high byte first: 300 is sent as 0x01 0x2C.
      f.push_back(static_cast<char>(maskBit | 126));
      f.push_back(static_cast<char>(n >> 8));
      f.push_back(static_cast<char>(n));
    } else {
      f.push_back(static_cast<char>(maskBit | 127));
      for (int i = 7; i >= 0; --i) f.push_back(static_cast<char>(n >> (8 * i)));
    }
    // A fixed key keeps the bytes the same in each run. It masks the payload, not the header.
    const unsigned char key[4] = {0x37, 0xfa, 0x21, 0x3d};
    if (masked) f.append(reinterpret_cast<const char*>(key), 4);
    for (size_t i = 0; i < payload.size(); ++i)
      f.push_back(masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i]);
    return f;
  }

  // One frame from the server (never masked); throws when none arrives within the time-out.
  struct TServerFrame {
    int Opcode = 0;
    std::string Payload;
    // A close frame's status code, 0 when it carries none.
    int CloseCode() const {
      // The code is the first two bytes, high byte first: 0x03 0xE8 gives 1000. The casts keep
      // bytes from 0x80 up from turning negative.
      return Payload.size() >= 2 ? (static_cast<unsigned char>(Payload[0]) << 8) | static_cast<unsigned char>(Payload[1])
                                 : 0;
    }
  };
  TServerFrame ReadFrame() {
    while (Pending.size() < 2) Fill();
    TServerFrame frame;
    // The final-fragment bit is dropped, so a fragmented message would come out as separate
    // frames.
    frame.Opcode = Pending[0] & 0x0F;
    uint64_t length = Pending[1] & 0x7F;
    size_t header = 2;
    // 126 and 127 are markers, not lengths: the header grows to 4 or 10 bytes, and the length
    // restarts from 0 to be built from the added bytes.
    if (length >= 126) {
      header += length == 126 ? 2 : 8;
      while (Pending.size() < header) Fill();
      length = 0;
      for (size_t i = 2; i < header; ++i) length = (length << 8) | static_cast<unsigned char>(Pending[i]);
    }
    while (Pending.size() < header + length) Fill();
    frame.Payload = Pending.substr(header, length);
    Pending.erase(0, header + length);
    return frame;
  }

  // Received but not yet parsed bytes; public so that a test can check that nothing followed an
  // answer.
  std::string Pending;

 private:
  // One recv may bring part of a message or several at once, so callers loop until Pending holds
  // what they need.
  void Fill() {
    char buffer[65536];
    const ssize_t n = ::recv(Fd, buffer, sizeof buffer, 0);
    if (n <= 0) throw std::runtime_error(n == 0 ? "connection closed" : "receive timed out or failed");
    Pending.append(buffer, static_cast<size_t>(n));
  }

  int Fd = -1;
};

}  // namespace kestrova::testing
