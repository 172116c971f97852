// The installer's download over loopback http: streamed into its file, under a size ceiling.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "core/update/update_client.h"
#include "core/update/updater.h"

namespace durira::update {
namespace {

// Answers one connection with `answer` on an ephemeral loopback port.
class OneAnswer {
 public:
  // The socket is bound and listening before the thread starts, so a client can connect as soon as
  // the constructor returns, even if accept has not been reached yet.
  explicit OneAnswer(std::string answer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the kernel choose a free one; getsockname then reads it
    // back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, answer = std::move(answer)] {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      char buffer[4096];
      // Reads up to the blank line that ends the request's head before answering. The head may
      // arrive in several pieces, so they are collected and searched together.
      for (std::string head; head.find("\r\n\r\n") == std::string::npos;) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, std::size_t(got));
      }
      (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(client);
    });
  }
  // On Linux the shutdown wakes an accept that is still waiting, so the join cannot hang when no
  // client ever came. The listener is closed only after the join, since the thread uses it until
  // then.
  ~OneAnswer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/files/a.run"; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Reads from offset 0 whatever the descriptor's position, and at most 4096 bytes, which is ample
// for the 1000-byte body.
std::string contents(const InstallerFile& file) {
  std::string bytes(4096, '\0');
  const ssize_t got = ::pread(file.fd(), bytes.data(), bytes.size(), 0);
  bytes.resize(got > 0 ? std::size_t(got) : 0);
  return bytes;
}

TEST(InstallerDownload, StreamsIntoTheFileUnderTheCeiling) {
  const std::string body(1000, 'i');
  struct Case {
    std::string name, answer;
    std::uint64_t limit;
    std::optional<std::string> failure;  // none: the body lands in the file
  };
  // A limit equal to the body's size passes and one byte less fails. Without Content-Length the
  // body ends when the connection closes, so its size shows only as the bytes arrive.
  const Case cases[] = {
      {"announced", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + body, 1000, std::nullopt},
      {"unannounced", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, 1000, std::nullopt},
      {"announced over", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + body, 999,
       "the installer is larger than 999 bytes"},
      {"counted over", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, 999,
       "the installer is larger than 999 bytes"},
      {"refused", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnot", 1000, "the server answered HTTP 404"},
  };
  for (const Case& c : cases) {
    // A fresh server for each case, as it answers a single connection.
    OneAnswer server(c.answer);
    auto client = update_client("http://127.0.0.1:1", "https://download.durira.app/updates", "Durira/test");
    ASSERT_TRUE(client);
    auto file = InstallerFile::create();
    ASSERT_TRUE(file) << file.error().text;
    std::uint64_t last = 0;
    auto downloaded = download_installer(
        *client, server.address(), file->fd(), [&](std::uint64_t received, std::uint64_t) { last = received; },
        c.limit);
    if (c.failure) {
      ASSERT_FALSE(downloaded) << c.name;
      EXPECT_EQ(downloaded.error().text, *c.failure) << c.name;
      // A failed download may leave bytes in the file, but never more than the limit.
      EXPECT_LE(contents(*file).size(), c.limit) << c.name;
      continue;
    }
    ASSERT_TRUE(downloaded) << c.name << ": " << downloaded.error().text;
    EXPECT_EQ(*downloaded, body.size()) << c.name;
    // The last progress report must have reached the full size.
    EXPECT_EQ(last, body.size()) << c.name;
    EXPECT_EQ(contents(*file), body) << c.name;
  }
}

}  // namespace
}  // namespace durira::update
