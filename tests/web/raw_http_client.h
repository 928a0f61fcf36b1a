#pragma once
// Test helper: one HTTP request over a real loopback socket, written byte for byte as given, and
// the answer read until the server closes or the body is complete.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrova::testing {

struct TRawAnswer {
  int Status = 0;
  std::string Head;  // status line and headers
  std::string Body;
  bool Closed = false;  // the server closed the connection after the answer

  // Value of the first header of that name (case-insensitive), or empty.
  std::string Header(const std::string& name) const {
    size_t pos = Head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < Head.size()) {
      const size_t end = Head.find("\r\n", pos + 2);
      const std::string line = Head.substr(pos + 2, end == std::string::npos ? std::string::npos : end - pos - 2);
      const size_t colon = line.find(':');
      if (colon != std::string::npos && colon == name.size()) {
        bool same = true;
        for (size_t i = 0; i < colon; ++i) same = same && std::tolower(line[i]) == std::tolower(name[i]);
        if (same) {
          size_t v = colon + 1;
          while (v < line.size() && line[v] == ' ') ++v;
          return line.substr(v);
        }
      }
      pos = end;
    }
    return {};
  }
};

// Sends request to 127.0.0.1:port and reads the answer (at most timeoutMs in all).
inline TRawAnswer RawRequest(uint16_t port, const std::string& request, int timeoutMs = 5000) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("connect failed");
  }
  size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer and close early (a refused upload)
    sent += static_cast<size_t>(n);
  }
  TRawAnswer answer;
  std::string data;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t headEnd = std::string::npos;
  uint64_t wanted = UINT64_MAX;
  for (;;) {
    if (headEnd == std::string::npos) {
      headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        answer.Head = data.substr(0, headEnd);
        answer.Status = std::stoi(answer.Head.substr(9, 3));
        const std::string length = answer.Header("Content-Length");
        if (!length.empty()) wanted = std::stoull(length);
        if (answer.Status == 204 || answer.Status == 304 || request.rfind("HEAD ", 0) == 0) wanted = 0;
      }
    }
    if (headEnd != std::string::npos && data.size() - headEnd - 4 >= wanted) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      answer.Closed = true;
      break;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  if (headEnd != std::string::npos) answer.Body = data.substr(headEnd + 4);
  if (!answer.Closed) {
    // After a complete answer, see whether the server closes (briefly).
    pollfd p{fd, POLLIN, 0};
    char c;
    if (::poll(&p, 1, 200) > 0 && ::recv(fd, &c, 1, MSG_PEEK) == 0) answer.Closed = true;
  }
  ::close(fd);
  return answer;
}

}  // namespace kestrova::testing
