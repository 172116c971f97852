// The host with a handler of the test's own: raw bodies and x- headers arrive unchanged, channel
// messages reach the page's socket before the answer that counts them.
#include "desktop/host/server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <string>

namespace durira::host {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The server is started with this value and the clients send it as their session cookie, so both
// sides must use the same constant.
constexpr const char* kSecret = "test-secret-0123456789abcdef0123";

// Carries what the handler saw to the test. The server may run the handler on another thread, so
// both sides take the lock.
struct Seen {
  std::mutex lock;
  std::string body, path_header;
  ipc::BodyKind kind = ipc::BodyKind::Json;
};

// Knows two commands, "echo" and "progress". Both get the same route, so invoke tells them apart
// by the call's name.
class TestCalls : public ipc::CallHandler {
 public:
  explicit TestCalls(Seen& seen) : seen_(seen) {}
  std::optional<ipc::Route> route(std::string_view name) const override {
    if (name == "echo" || name == "progress") return 0;
    return std::nullopt;
  }
  void invoke(ipc::Route, ipc::Call call) override {
    if (call.name() == "echo") {
      std::lock_guard lock(seen_.lock);
      seen_.kind = call.body_kind();
      // Copied here because the same body is moved into the answer below.
      seen_.body = call.body();
      seen_.path_header = std::string(call.header("x-path").value_or("(none)"));
      return call.resolve_bytes(std::move(call.body()));
    }
    auto channel = call.channel("onProgress");
    if (!channel) return call.reject(channel.error());
    // Sent before the answer, since the counts are taken when the call resolves. The values are
    // doubles, which is why the test later expects "0.0" and "1.0" and not whole numbers.
    for (int i = 0; i < 3; ++i) channel->send(i * 0.5);
    call.resolve(nullptr);
  }

 private:
  Seen& seen_;
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = Server::start({kSecret, 0, 1 << 20, &calls_, 2});
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
    // The derived fixture's constructor has already set the flag by now, because the test
    // framework calls SetUp after construction.
    if (!keep_gate_closed_) server_->open_gate();
  }
  void TearDown() override { server_->stop(); }

  // Host and Origin must name the port the server really listens on, so it is asked for each time.
  std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  // Sends one request on a new connection, with the host, origin and cookie of the server's own
  // page, and blocks until the whole response is read.
  http::response<http::string_body> post(const std::string& name, const std::string& type, std::string body,
                                         std::vector<std::pair<std::string, std::string>> extra = {}) {
    beast::tcp_stream stream(io_);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
    http::request<http::string_body> request(http::verb::post, "/ipc/" + name, 11);
    request.set(http::field::host, host());
    request.set(http::field::origin, "http://" + host());
    request.set(http::field::cookie, std::string("durira_session=") + kSecret);
    request.set(http::field::content_type, type);
    // Applied after the usual fields, so an extra field with the same name replaces the usual one.
    for (auto& [field, value] : extra) request.set(field, value);
    request.body() = std::move(body);
    // Derives Content-Length from the body, so it has to come after the body is set.
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
  }

  bool keep_gate_closed_ = false;
  // The order of these members matters: the handler refers to the record, and the server points to
  // the handler. Members are destroyed in reverse, so the server goes before both.
  Seen seen_;
  TestCalls calls_{seen_};
  std::unique_ptr<Server> server_;
  asio::io_context io_;
};

TEST_F(ServerTest, RawBodiesAndHeadersArriveUnchanged) {
  // The length is given because the text starts with a zero byte, which would otherwise end it: 3
  // bytes, 10 for "{not json}" and 2 for the line end make 15.
  const std::string bytes("\0\x01\xff{not json}\r\n", 15);
  // The escaped space and the plus sign must reach the handler undecoded.
  auto response = post("echo", "application/octet-stream", bytes, {{"x-path", "media/a%20b+c.mp4"}});
  EXPECT_EQ(response.result_int(), 200);
  EXPECT_EQ(response[http::field::content_type], "application/octet-stream");
  EXPECT_EQ(response.body(), bytes);
  std::lock_guard lock(seen_.lock);
  EXPECT_EQ(seen_.kind, ipc::BodyKind::Raw);
  EXPECT_EQ(seen_.body, bytes);
  EXPECT_EQ(seen_.path_header, "media/a%20b+c.mp4");
}

TEST_F(ServerTest, ChannelMessagesReachTheSocketAndAreCounted) {
  beast::websocket::stream<beast::tcp_stream> socket(io_);
  beast::get_lowest_layer(socket).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
  // The handshake does not add an origin or a cookie by itself, so they are put into the upgrade
  // request here.
  socket.set_option(beast::websocket::stream_base::decorator([this](beast::websocket::request_type& request) {
    request.set(http::field::origin, "http://" + host());
    request.set(http::field::cookie, std::string("durira_session=") + kSecret);
  }));
  socket.handshake(host(), "/ws");
  // The server takes the socket as the page's just after its side of the handshake; wait for that.
  while (!server_->send(R"({"event":"ready","payload":null})"))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    // Takes the ready message off the socket, so that the next read gets the first channel
    // message.
    beast::flat_buffer ready;
    socket.read(ready);
  }

  auto response = post("progress", "application/json", R"({"onProgress": {"__channel": "c1"}})");
  EXPECT_EQ(response.result_int(), 200);
  // All three sends were accepted by the socket, so the answer counts three.
  EXPECT_EQ(response["x-durira-channel-counts"], "c1=3");
  for (int i = 0; i < 3; ++i) {
    beast::flat_buffer buffer;
    socket.read(buffer);
    // The channel id comes back as the string the page gave, and the messages arrive in the order
    // they were sent.
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), R"({"channel":"c1","message":)" +
                                                           std::string(i == 0   ? "0.0"
                                                                       : i == 1 ? "0.5"
                                                                                : "1.0") +
                                                           "}");
  }
  EXPECT_TRUE(server_->send(R"({"event":"media-imported","payload":[]})"));
  beast::flat_buffer buffer;
  socket.read(buffer);
  EXPECT_EQ(beast::buffers_to_string(buffer.data()), R"({"event":"media-imported","payload":[]})");

  auto bad = post("progress", "application/json", R"({"onProgress": 5})");
  EXPECT_EQ(bad.result_int(), 422);
  // The sentence is sent as a JSON string, so the quotes around it belong to the body.
  EXPECT_EQ(bad.body(), R"("invalid args `onProgress` for command `progress`: expected a channel, found a number")");
  socket.close(beast::websocket::close_code::normal);
}

TEST_F(ServerTest, WithoutAPageSocketNoMessageIsCounted) {
  EXPECT_FALSE(server_->send("{}"));
  // The numeric id 9 is written as text in the header. The sends fail without a socket and are not
  // counted, yet the command still resolves.
  auto response = post("progress", "application/json", R"({"onProgress": {"__channel": 9}})");
  EXPECT_EQ(response["x-durira-channel-counts"], "9=0");
}

class GateTest : public ServerTest {
 protected:
  GateTest() { keep_gate_closed_ = true; }

  // Sends a page request without a cookie and returns before reading, so the test can look at the
  // socket while the answer is held back.
  tcp::socket first_get() {
    tcp::socket socket(io_);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
    const std::string request = "GET / HTTP/1.1\r\nHost: " + host() + "\r\nSec-Fetch-Site: none\r\n\r\n";
    asio::write(socket, asio::buffer(request));
    return socket;
  }
};

TEST_F(GateTest, TheFirstCookielessPageRequestWaitsForTheGateThenIsRedirected) {
  tcp::socket held = first_get();
  // Nothing is answered while the gate is closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Counts the bytes that can be read without blocking, so a held request cannot stall the test
  // here.
  EXPECT_EQ(held.available(), 0u);
  server_->open_gate();
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(held, buffer, response);
  EXPECT_EQ(response.result_int(), 307);
  EXPECT_EQ(response[http::field::location], "/");
  EXPECT_EQ(response[http::field::cache_control], "no-store");

  // With the gate open and the redirect used, the same request without a cookie is refused.
  tcp::socket later = first_get();
  http::response<http::string_body> refused;
  beast::flat_buffer more;
  http::read(later, more, refused);
  EXPECT_EQ(refused.result_int(), 403);
}

// Connections that never send a whole request, tried with a handful of real loopback sockets.
class LimitsTest : public ::testing::Test {
 protected:
  // Secret and handler are set here whatever the caller passed; a test only chooses the limits it
  // is about.
  void start(ServerOptions options) {
    options.secret = kSecret;
    options.calls = &calls_;
    auto started = Server::start(std::move(options));
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
    server_->open_gate();
  }
  void TearDown() override {
    for (int fd : clients_) ::close(fd);
    // The pointer is null if the start failed, and TearDown still runs then.
    if (server_) server_->stop();
  }

  // A connected client socket, or -1.
  int connect_client() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server_->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    // Kept so that TearDown closes it, even if the test stops at a failed assertion.
    clients_.push_back(fd);
    return fd;
  }

  // Whether the server closed the connection within the time (what it sent before is skipped).
  static bool closed_within(int fd, std::chrono::milliseconds limit) {
    // The end is fixed once, so data that keeps arriving cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      // A timeout and a poll error both count as not closed.
      if (::poll(&p, 1, int(left.count())) <= 0) return false;
      char buffer[512];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      // Zero is an orderly close and a negative result is usually a reset; both mean the
      // connection is gone.
      if (n <= 0) return true;
    }
  }

  // The status of a page request with the session secret on a new connection.
  int page_status() {
    beast::tcp_stream stream(io_);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
    const std::string host = "127.0.0.1:" + std::to_string(server_->port());
    http::request<http::string_body> request(http::verb::post, "/ipc/echo", 11);
    request.set(http::field::host, host);
    request.set(http::field::origin, "http://" + host);
    request.set(http::field::cookie, std::string("durira_session=") + kSecret);
    request.set(http::field::content_type, "application/octet-stream");
    request.body() = "ping";
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response.result_int();
  }

  Seen seen_;
  TestCalls calls_{seen_};
  std::unique_ptr<Server> server_;
  asio::io_context io_;
  std::vector<int> clients_;
};

TEST_F(LimitsTest, AHeaderThatNeverEndsIsCutOffAtItsDeadline) {
  start({.secret = kSecret, .header_timeout = std::chrono::milliseconds(300)});
  const int silent = connect_client();
  const int half = connect_client();
  ASSERT_GE(silent, 0);
  ASSERT_GE(half, 0);
  // The empty line that ends a header is missing, so the server has to go on waiting for it.
  const std::string partial = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  ASSERT_EQ(::send(half, partial.data(), partial.size(), 0), ssize_t(partial.size()));
  // Five seconds leaves a slow machine plenty of room beyond the 300 ms deadline.
  EXPECT_TRUE(closed_within(silent, std::chrono::seconds(5)));
  EXPECT_TRUE(closed_within(half, std::chrono::seconds(5)));
  EXPECT_EQ(page_status(), 200);
}

TEST_F(LimitsTest, PastTheCapTheOldestConnectionsWithoutTheSecretAreClosed) {
  // With a cap of 4, the fifth connection pushes out the first and the tenth pushes out the sixth:
  // 10 - 4 = 6 are closed.
  start({.secret = kSecret, .max_unproven = 4});
  std::vector<int> idle;
  for (int i = 0; i < 10; ++i) idle.push_back(connect_client());
  for (int fd : idle) ASSERT_GE(fd, 0);
  // The six oldest make room for the newer ones; the four newest stay open.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(closed_within(idle[i], std::chrono::seconds(5))) << i;
  // An open connection uses up the whole wait, so the limit is short: four of them take about 800
  // ms.
  for (int i = 6; i < 10; ++i) EXPECT_FALSE(closed_within(idle[i], std::chrono::milliseconds(200))) << i;
  // The page's own requests still get through while they are held.
  EXPECT_EQ(page_status(), 200);
  EXPECT_EQ(page_status(), 200);
}

// CPU time this process has used.
std::chrono::microseconds cpu_used() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Joins both parts in microseconds: 1 s and 500000 us become 1500000 us.
  const auto of = [](timeval t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
  return of(usage.ru_utime) + of(usage.ru_stime);
}

TEST_F(LimitsTest, WithoutDescriptorsTheAcceptorRestsAndServesAgainAfterwards) {
  // The cap is far above the 60 connections tried, so the server does not free descriptors by
  // closing old ones.
  start({.secret = kSecret, .max_unproven = 1000});
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  std::size_t open_now = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open_now;
  rlimit low = old;
  // Only the soft limit is lowered. The hard one stays, so the old value can be restored without
  // special rights.
  low.rlim_cur = open_now + 40;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  // Each connection takes two descriptors here, one on each side, until none is left; the last
  // connections wait in the listener's queue.
  for (int i = 0; i < 60 && connect_client() >= 0; ++i) {
  }
  // Lets the accepting of the new connections settle before the measurement starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto cpu_before = cpu_used();
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto cpu = cpu_used() - cpu_before;
  const auto wall =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - wall_before);
  // Restored before the CPU check, so a failure there does not leave the process short of
  // descriptors.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  // A spinning acceptor would use a whole core for the half second.
  EXPECT_LT(cpu.count(), wall.count() / 4) << "cpu " << cpu.count() << " us in " << wall.count() << " us";
  for (int fd : clients_) ::close(fd);
  // TearDown would otherwise close the same numbers again, when they may already belong to other
  // files.
  clients_.clear();
  EXPECT_EQ(page_status(), 200);
}

}  // namespace
}  // namespace durira::host
