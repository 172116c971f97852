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

#include <chrono>
#include <mutex>
#include <thread>
#include <string>

namespace durira::host {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr const char* kSecret = "test-secret-0123456789abcdef0123";

struct Seen {
  std::mutex lock;
  std::string body, path_header;
  ipc::BodyKind kind = ipc::BodyKind::Json;
};

class TestCalls : public ipc::CallHandler {
 public:
  explicit TestCalls(Seen& seen) : seen_(seen) {}
  bool handles(std::string_view name) const override { return name == "echo" || name == "progress"; }
  void invoke(ipc::Call call) override {
    if (call.name() == "echo") {
      std::lock_guard lock(seen_.lock);
      seen_.kind = call.body_kind();
      seen_.body = call.body();
      seen_.path_header = std::string(call.header("x-path").value_or("(none)"));
      return call.resolve_bytes(std::move(call.body()));
    }
    auto channel = call.channel("onProgress");
    if (!channel) return call.reject(channel.error());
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
    if (!keep_gate_closed_) server_->open_gate();
  }
  void TearDown() override { server_->stop(); }

  std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  http::response<http::string_body> post(const std::string& name, const std::string& type, std::string body,
                                         std::vector<std::pair<std::string, std::string>> extra = {}) {
    beast::tcp_stream stream(io_);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
    http::request<http::string_body> request(http::verb::post, "/ipc/" + name, 11);
    request.set(http::field::host, host());
    request.set(http::field::origin, "http://" + host());
    request.set(http::field::cookie, std::string("durira_session=") + kSecret);
    request.set(http::field::content_type, type);
    for (auto& [field, value] : extra) request.set(field, value);
    request.body() = std::move(body);
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
  }

  bool keep_gate_closed_ = false;
  Seen seen_;
  TestCalls calls_{seen_};
  std::unique_ptr<Server> server_;
  asio::io_context io_;
};

TEST_F(ServerTest, RawBodiesAndHeadersArriveUnchanged) {
  const std::string bytes("\0\x01\xff{not json}\r\n", 15);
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
  socket.set_option(beast::websocket::stream_base::decorator([this](beast::websocket::request_type& request) {
    request.set(http::field::origin, "http://" + host());
    request.set(http::field::cookie, std::string("durira_session=") + kSecret);
  }));
  socket.handshake(host(), "/ws");

  auto response = post("progress", "application/json", R"({"onProgress": {"__channel": "c1"}})");
  EXPECT_EQ(response.result_int(), 200);
  EXPECT_EQ(response["x-durira-channel-counts"], "c1=3");
  for (int i = 0; i < 3; ++i) {
    beast::flat_buffer buffer;
    socket.read(buffer);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), R"({"channel":"c1","message":)" + std::string(i == 0 ? "0.0" : i == 1 ? "0.5" : "1.0") + "}");
  }
  EXPECT_TRUE(server_->send(R"({"event":"media-imported","payload":[]})"));
  beast::flat_buffer buffer;
  socket.read(buffer);
  EXPECT_EQ(beast::buffers_to_string(buffer.data()), R"({"event":"media-imported","payload":[]})");

  auto bad = post("progress", "application/json", R"({"onProgress": 5})");
  EXPECT_EQ(bad.result_int(), 422);
  EXPECT_EQ(bad.body(), R"("invalid args `onProgress` for command `progress`: expected a channel, found a number")");
  socket.close(beast::websocket::close_code::normal);
}

TEST_F(ServerTest, WithoutAPageSocketNoMessageIsCounted) {
  EXPECT_FALSE(server_->send("{}"));
  auto response = post("progress", "application/json", R"({"onProgress": {"__channel": 9}})");
  EXPECT_EQ(response["x-durira-channel-counts"], "9=0");
}

class GateTest : public ServerTest {
 protected:
  GateTest() { keep_gate_closed_ = true; }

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
  EXPECT_EQ(held.available(), 0u);
  server_->open_gate();
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(held, buffer, response);
  EXPECT_EQ(response.result_int(), 307);
  EXPECT_EQ(response[http::field::location], "/");
  EXPECT_EQ(response[http::field::cache_control], "no-store");

  tcp::socket later = first_get();
  http::response<http::string_body> refused;
  beast::flat_buffer more;
  http::read(later, more, refused);
  EXPECT_EQ(refused.result_int(), 403);
}

}  // namespace
}  // namespace durira::host
