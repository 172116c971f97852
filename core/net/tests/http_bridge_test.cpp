/*
 * Runs real exchanges of the bridge against a small HTTP server in the same process. Each test
 * hands the server a script that writes raw answer bytes; the server's thread takes one connection
 * at a time, reads the request head, records it, runs the script and closes the socket. options()
 * points the bridge at that server, and run() builds a fresh bridge for one request. The last test
 * needs no server and checks only how answer headers are tidied.
 */
#include "core/net/http_bridge.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace durira::net {
namespace {

// A scripted HTTP server on an ephemeral port; the bridge reaches it as 127.0.0.1:11434 and
// localhost:11434 through connect-to rewrites, so the address policy sees a local AI server's port.
class ScriptedServer {
 public:
  using Script = std::function<void(int socket, const std::string& request)>;

  explicit ScriptedServer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so bind picks a free one, and getsockname reads it back into the same
    // structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listener_, 16), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because serve() uses the listening socket and the script from its first
    // moment.
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedServer() {
    // The flag is set first; then shutting the listener down wakes a blocked accept4, which fails
    // and ends serve(). The join then waits for a script still running, so the members outlive
    // their use by the thread.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }

  BridgeOptions options(int read_seconds = 600) const {
    BridgeOptions options;
    options.read_seconds = read_seconds;
    options.client.connect_to = {"127.0.0.1:11434:127.0.0.1:" + std::to_string(port_),
                                 "localhost:11434:127.0.0.1:" + std::to_string(port_)};
    return options;
  }
  std::uint16_t port() const { return port_; }
  std::vector<std::string> requests;

 private:
  void serve() {
    while (!stopping_) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // Reads until the blank line that ends the head, as one recv may bring only part of it. A
      // body is not waited for, and if the client hangs up early the script gets what came so far.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, std::size_t(got));
      }
      // Recorded before the script answers, so the entry exists by the time the client has its
      // answer.
      requests.push_back(request);
      script_(client, request);
      ::close(client);
    }
  }

  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The client may hang up before the whole answer is sent, as when it is over the cap. MSG_NOSIGNAL
// turns that into an ignored error, where a SIGPIPE would end the test program.
void send_text(int socket, std::string_view text) { (void)::send(socket, text.data(), text.size(), MSG_NOSIGNAL); }

NetRequest get(std::string_view address, std::uint64_t cap = kDefaultCap, std::string method = "GET") {
  NetRequest request;
  request.id = "t";
  request.method = std::move(method);
  // Dereferenced without a check, so the address must be one that parses.
  request.url = *parse_url(address);
  request.cap = cap;
  return request;
}

NetResult<NetAnswer> run(const ScriptedServer& server, const NetRequest& request, int read_seconds = 600) {
  auto bridge = HttpBridge::build(server.options(read_seconds));
  EXPECT_TRUE(bridge);
  CancelSignal cancel;
  return exchange(**bridge, request, cancel);
}

TEST(HttpBridge, SilenceAfterTheHeadIsAReadTimeout) {
  ScriptedServer server([](int socket, const std::string&) {
    // Announces 100 bytes, sends 3 and keeps the socket open for 2.5 seconds. That outlasts the
    // read limit of 1 second, so the client meets silence and not a closed connection.
    send_text(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  });
  auto answer = run(server, get("http://127.0.0.1:11434/slow"), 1);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, NetErrorKind::Timeout);
  EXPECT_EQ(answer.error().message, "http://127.0.0.1:11434 stopped answering for 1 seconds");
}

TEST(HttpBridge, CapIsCheckedOnTheDeclaredAndTheReceivedLength) {
  ScriptedServer declared([](int socket, const std::string& request) {
    // An answer to HEAD has no body, so the large declared length must not count against the cap
    // of 10.
    if (request.starts_with("HEAD")) return send_text(socket, "HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n");
    if (request.find("/204") != std::string::npos) return send_text(socket, "HTTP/1.1 204 No Content\r\n\r\n");
    if (request.find("/exact") != std::string::npos)
      return send_text(socket, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd");
    if (request.find("/over") != std::string::npos)
      return send_text(socket, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde");
    // A chunked answer declares no total, so only counting what arrives can catch it: 3 + 3 = 6
    // bytes against a cap of 5.
    send_text(socket, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n3\r\ndef\r\n0\r\n\r\n");
  });
  // Exactly as long as the cap, so it passes; the next answer declares 5 bytes against 4 and
  // fails.
  auto exact = run(declared, get("http://127.0.0.1:11434/exact", 4));
  ASSERT_TRUE(exact) << exact.error().message;
  EXPECT_EQ(exact->body, "abcd");
  auto over = run(declared, get("http://127.0.0.1:11434/over", 4));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "the answer is longer than 4 bytes");
  EXPECT_EQ(over.error().limit, 4u);
  auto chunked = run(declared, get("http://127.0.0.1:11434/chunked", 5));
  ASSERT_FALSE(chunked);
  EXPECT_EQ(chunked.error().kind, NetErrorKind::TooLarge);
  // A cap of 0 still lets through an answer without a body.
  auto empty = run(declared, get("http://127.0.0.1:11434/204", 0));
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(empty->status, 204);
  auto head = run(declared, get("http://127.0.0.1:11434/head", 10, "HEAD"));
  ASSERT_TRUE(head) << head.error().message;
  EXPECT_TRUE(head->body.empty());
}

TEST(HttpBridge, ErrorsAfterARedirectNameItsTarget) {
  ScriptedServer server([](int socket, const std::string& request) {
    if (request.find("GET /first") == 0)
      return send_text(
          socket,
          "HTTP/1.1 307 Temporary\r\nLocation: http://localhost:11434/second?key=secret\r\nContent-Length: 0\r\n\r\n");
    // Ten bytes are announced and two sent before the socket closes, which counts as a network
    // failure, not a timeout.
    send_text(socket, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab");  // cut short
  });
  auto answer = run(server, get("http://127.0.0.1:11434/first"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, NetErrorKind::Network);
  EXPECT_TRUE(answer.error().message.starts_with("the connection to http://localhost:11434 failed: "))
      << answer.error().message;
  // The query of the redirect's address must not show up in the message.
  EXPECT_EQ(answer.error().message.find("secret"), std::string::npos);
}

TEST(HttpBridge, RefusedConnectionsNameTheAddressWithItsPort) {
  // Nothing listens on the rewritten port once the server is gone.
  BridgeOptions options;
  {
    // The server is a temporary, gone at the end of this statement, while the options were
    // returned by value and keep its port.
    options = ScriptedServer([](int, const std::string&) {}).options();
  }
  auto bridge = HttpBridge::build(options);
  ASSERT_TRUE(bridge);
  CancelSignal cancel;
  auto answer = exchange(**bridge, get("http://127.0.0.1:11434/"), cancel);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, NetErrorKind::Connect);
  // The message names the port of the address asked for, not the rewritten port that was dialled.
  EXPECT_TRUE(answer.error().message.starts_with("could not connect to http://127.0.0.1:11434: "))
      << answer.error().message;
}

TEST(HttpBridge, OnlyAddressesBeyondThisComputerGoThroughTheSystemProxy) {
  ScriptedServer proxy([](int socket, const std::string& request) {
    // Refusing the tunnel ends the remote request here, so the test needs no connection beyond
    // this computer.
    if (request.starts_with("CONNECT")) return send_text(socket, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    send_text(socket, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  BridgeOptions options = proxy.options();
  // The scripted server serves as the HTTPS proxy as well. The HTTP proxy is set to a different
  // port, so a local request sent through it would miss the server and fail the test.
  const std::string proxy_address = "http://127.0.0.1:" + std::to_string(proxy.port());
  ::setenv("https_proxy", proxy_address.c_str(), 1);
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);
  auto bridge = HttpBridge::build(options);
  ASSERT_TRUE(bridge);
  CancelSignal cancel;
  auto local = exchange(**bridge, get("http://127.0.0.1:11434/direct"), cancel);
  auto remote = exchange(**bridge, get("https://api.openai.com/v1/models"), cancel);
  ::unsetenv("https_proxy");
  ::unsetenv("http_proxy");
  // The variables are cleared before the first ASSERT, because a failing one leaves the function
  // and they would stay set for later tests.
  ASSERT_TRUE(local) << local.error().message;
  EXPECT_EQ(local->body, "ok");
  ASSERT_FALSE(remote);
  // The direct request came first and the CONNECT second. A CONNECT names the host and port to
  // reach, which shows that the remote request went by the proxy.
  ASSERT_EQ(proxy.requests.size(), 2u);
  EXPECT_TRUE(proxy.requests[1].starts_with("CONNECT api.openai.com:443 ")) << proxy.requests[1];
}

TEST(HttpBridge, AnswerHeadersGroupNamesDropCookiesAndReadLatin1) {
  // The second b moves up beside the first, set-cookie is dropped, and the Latin-1 byte e9 becomes
  // the two UTF-8 bytes c3 a9, the letter é.
  const HeaderList received = {{"b", "1"}, {"set-cookie", "s"}, {"a", "\xe9"}, {"b", "2"}};
  const HeaderList expected = {{"b", "1"}, {"b", "2"}, {"a", "\xc3\xa9"}};
  EXPECT_EQ(answer_headers(received), expected);
}

}  // namespace
}  // namespace durira::net
