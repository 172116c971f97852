// A keep-alive HTTP/1.1 client of the loopback host for the benches, with the session secret they
// start the host with.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace durira::bench {

// Given to the server at start and sent by Client::post as the session cookie, so both ends must
// use this one constant.
inline constexpr const char* kSecret = "0123456789abcdef0123456789abcdef";

// send may take only part of the data, so this loops until nothing is left. MSG_NOSIGNAL turns a
// vanished peer into an error rather than a SIGPIPE that would end the process.
inline void write_all(int fd, const char* data, std::size_t size) {
  while (size) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    data += n;
    size -= std::size_t(n);
  }
}

// An end of stream counts as a failure, because bytes are still owed. A size of 0 returns at once,
// which post relies on when the whole body came with the header.
inline void read_exact(int fd, char* data, std::size_t size) {
  while (size) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) throw std::runtime_error("recv failed");
    data += n;
    size -= std::size_t(n);
  }
}

inline int connect_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("connect failed");
  // post sends head and body in separate writes; without TCP_NODELAY a small body could be held
  // back until the head is acknowledged, and the delay would be measured.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// `extra_headers`: whole header lines, each ending in CR LF.
class Client {
 public:
  explicit Client(std::uint16_t port) : port_(port), fd_(connect_loopback(port)) {}
  ~Client() { ::close(fd_); }

  // Answers the response body; the status must be 200.
  std::string post(const std::string& name, const std::string& type, const std::string& body,
                   const std::string& extra_headers = "") {
    const std::string head = "POST /ipc/" + name + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                             "\r\nOrigin: http://127.0.0.1:" + std::to_string(port_) +
                             "\r\nCookie: durira_session=" + kSecret + "\r\nContent-Type: " + type +
                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra_headers + "\r\n";
    write_all(fd_, head.data(), head.size());
    write_all(fd_, body.data(), body.size());
    std::string response;
    std::size_t end;
    char chunk[4096];
    // A chunk can run past the header into the body; pending_ keeps that surplus.
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) throw std::runtime_error("the host closed the connection");
      pending_.append(chunk, std::size_t(n));
    }
    const std::string header = pending_.substr(0, end);
    if (header.compare(0, 12, "HTTP/1.1 200") != 0)
      throw std::runtime_error("the host answered " + header.substr(0, 12));
    std::size_t length = 0;
    // The name is matched in exactly this spelling, 16 characters with the space. Without it the
    // body counts as empty.
    const std::size_t at = header.find("Content-Length: ");
    if (at != std::string::npos) length = std::stoul(header.substr(at + 16));
    // Takes what has already arrived and reads the rest directly into the result. With the header
    // ending at 150, 4096 bytes pending and a length of 5000, 3942 bytes are here and 1058 are
    // still to be read.
    std::string out = pending_.substr(end + 4, length);
    pending_.erase(0, end + 4 + out.size());
    const std::size_t have = out.size();
    out.resize(length);
    read_exact(fd_, out.data() + have, length - have);
    return out;
  }

 private:
  std::uint16_t port_;
  int fd_;
  std::string pending_;
};

}  // namespace durira::bench
