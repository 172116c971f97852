/*
 * Serves the page, its calls and its event socket over HTTP on 127.0.0.1. HostServer accepts
 * connections and gives each an HttpSession, which reads a header, has check_request judge it, and
 * then serves a file, dispatches a call or hands its TCP socket to a SocketSession. After an
 * answer the session reads the next header, so a connection handles one request at a time. A
 * strand per connection keeps its handlers in turn; the lists of sessions sit behind HostServer's
 * mutex. Until open_gate, requests for / without the cookie are held, up to a limit, instead of
 * refused.
 */
#include "desktop/host/server.h"

#include <sys/socket.h>
#include <netinet/in.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/percent.h"
#include "core/platform/files.h"
#include "desktop/host/page_files.h"
#include "desktop/host/request_checks.h"
#include "desktop/host/security_policy.h"

namespace durira::host {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Page requests held while the gate is closed; a ninth is refused like other requests without the
// cookie.
constexpr std::size_t kMaxHeldRequests = 8;
constexpr std::size_t kMaxSocketMessage = 1 << 20;
constexpr std::size_t kBodyReadBuffer = 1 << 16;
// How long the acceptor rests when the process has no descriptor left for a new connection.
constexpr auto kAcceptRest = std::chrono::milliseconds(50);

std::string json_text(std::string_view text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The view points into the request's fields and lives no longer than they do. A missing field is
// none, not empty, which check_request tells apart.
template <class Name>
std::optional<std::string_view> field(const http::fields& fields, Name name) {
  auto found = fields.find(name);
  if (found == fields.end()) return std::nullopt;
  return std::string_view(found->value().data(), found->value().size());
}

class HostServer;

// One page socket: app events and channel messages go out in the order sent; what the page sends is read and dropped.
class SocketSession : public std::enable_shared_from_this<SocketSession> {
 public:
  SocketSession(tcp::socket socket, HostServer& server) : socket_(std::move(socket)), server_(server) {}

  void run(http::request<http::empty_body> request);
  void send(std::shared_ptr<const std::string> text) {
    // Callable from any thread: the queue and accepted_ are touched only on the socket's strand.
    asio::post(socket_.get_executor(), [self = shared_from_this(), text = std::move(text)] {
      self->queue_.push_back(text);
      // Beast allows one write at a time. With A being written, B and C only join the queue, and
      // A's completion starts B. A size of one means that no write is under way.
      if (self->accepted_ && self->queue_.size() == 1) self->write_next();
    });
  }

 private:
  void read_next();
  void write_next() {
    socket_.text(true);
    socket_.async_write(asio::buffer(*queue_.front()),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          // The queue stays non-empty after an error, so no later send starts a
                          // write on the broken socket.
                          if (error) return;
                          // Kept at the front until now because the write reads from its text.
                          self->queue_.pop_front();
                          if (!self->queue_.empty()) self->write_next();
                        });
  }

  websocket::stream<beast::tcp_stream> socket_;
  HostServer& server_;
  beast::flat_buffer incoming_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  bool accepted_ = false;
};

// One TCP connection. Each pending operation holds a shared_ptr to the session, so a handler that
// returns without starting another one lets go of it and the connection closes. While a request is
// held, HostServer's held_ keeps it alive instead.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, HostServer& server) : stream_(std::move(socket)), server_(server) {}

  void start() { read_header(); }
  // Whether a request of this connection has carried the session secret (or is held at the gate).
  bool proven() const { return proven_; }
  // Closes a connection that never showed the secret, to make room for others.
  void evict() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      // Checked again on the strand, as the secret may have arrived since the server chose this
      // connection. Closing aborts the pending header read, and on_header then returns.
      if (self->proven_) return;
      beast::error_code ignored;
      self->stream_.socket().close(ignored);
    });
  }
  // Answers a held first request of the page with a redirect to the same address.
  void redirect_held() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      // By now the gate is open, so the repeated request is judged by its cookie and not held
      // again.
      self->reply(http::status::temporary_redirect, "", "", {{"Location", self->target_}});
    });
  }

 private:
  using Extra = std::vector<std::pair<std::string, std::string>>;

  void read_header();
  void start_header_read() {
    header_.emplace();
    // Otherwise the parser would fail on a large Content-Length by its own default; on_header
    // compares the length with max_body instead.
    header_->body_limit(boost::none);
    header_->header_limit(16 * 1024);
    http::async_read_header(stream_, buffer_, *header_,
                            beast::bind_front_handler(&HttpSession::on_header, shared_from_this()));
  }

  void on_header(beast::error_code error, std::size_t);
  void read_body_directly(std::size_t length);
  void refuse_too_large();
  void dispatch(const http::fields& request, std::string body);
  void serve_page(const std::string& path);

  void refuse(http::status status, std::string_view sentence) {
    // The request's body may still be unread, and on a kept connection it would be taken for the
    // next header.
    keep_alive_ = false;
    reply(status, "application/json", json_text(sentence), {});
  }

  void answer(ipc::Answer answer) {
    const http::status status =
        answer.kind == ipc::Answer::Kind::Rejection ? http::status::unprocessable_entity : http::status::ok;
    const char* type = answer.kind == ipc::Answer::Kind::Bytes ? "application/octet-stream" : "application/json";
    Extra extra;
    if (!answer.channel_counts.empty()) extra.emplace_back("x-durira-channel-counts", std::move(answer.channel_counts));
    reply(status, type, std::move(answer.body), std::move(extra));
  }

  void reply(http::status status, std::string_view type, std::string body, Extra extra) {
    // Shared with the completion handler, since the write refers to the response until it ends.
    auto response = std::make_shared<http::response<http::string_body>>(status, version_);
    if (!type.empty()) response->set(http::field::content_type, type);
    response->set(http::field::cache_control, "no-store");
    for (auto& [name, value] : extra) response->set(name, value);
    response->body() = std::move(body);
    response->keep_alive(keep_alive_);
    response->prepare_payload();
    http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code error, std::size_t) {
      if (error) return;
      if (!self->keep_alive_) {
        beast::error_code ignored;
        // Only the sending half is closed; the answer is then complete for the client while drain
        // still reads.
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        self->drain();
        return;
      }
      self->read_header();
    });
  }

  // After a refusal, reads and drops what the client still sends for a moment, so that closing does
  // not reset the connection before the client has read the answer.
  void drain() {
    // Set once for the whole drain and not renewed by drain_more, so a client that keeps sending
    // is still cut off after two seconds.
    stream_.expires_after(std::chrono::seconds(2));
    drain_more();
  }
  void drain_more() {
    stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (!error) self->drain_more();
    });
  }

  beast::tcp_stream stream_;
  HostServer& server_;
  // Carries bytes read past a header over to the body, and past a body to the next request.
  beast::flat_buffer buffer_;
  std::array<char, 65536> discard_;
  std::optional<http::request_parser<http::empty_body>> header_;
  std::optional<http::request_parser<http::string_body>> body_;
  std::string body_text_;
  std::string target_;
  unsigned version_ = 11;
  bool keep_alive_ = true;
  // Written on the connection's strand and read by the accepting thread, hence atomic.
  std::atomic<bool> proven_{false};
};

// Owns the listener, the threads and the lists of sessions. mutex_ guards gate_open_, held_,
// sockets_ and unproven_; the port and the policy are fixed before the threads start and are read
// without it.
class HostServer final : public Server {
 public:
  explicit HostServer(ServerOptions options) : options_(std::move(options)), acceptor_(io_) {}
  ~HostServer() override { stop(); }

  Status<> listen() {
    beast::error_code error;
    const auto loopback = asio::ip::make_address_v4("127.0.0.1");
    // Opened close-on-exec, so that no child program inherits the listener.
    platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.valid()) return fail(std::string("could not listen on 127.0.0.1: ") + std::strerror(errno));
    acceptor_.assign(tcp::v4(), listener.get(), error);
    // On success the acceptor owns the descriptor; after a failure listener still closes it.
    if (!error) listener.release();
    // Lets a restarted host bind its earlier port while old connections are in TIME_WAIT.
    if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor_.bind({loopback, options_.port}, error);
    // A taken port is not fatal: the system picks a free one, which port() then reports.
    if (error == asio::error::address_in_use && options_.port != 0) {
      error = {};
      acceptor_.bind({loopback, 0}, error);
    }
    if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) return fail("could not listen on 127.0.0.1: " + error.message());
    // The bound port is known only now and must be set before the threads start, as sessions check
    // the Host header against it.
    port_ = acceptor_.local_endpoint().port();
    security_policy_ = content_security_policy(port_);
    accept_next();
    for (unsigned i = 0; i < std::max(1u, options_.threads); ++i) threads_.emplace_back([this] { io_.run(); });
    return ok();
  }

  std::uint16_t port() const override { return port_; }
  const ServerOptions& options() const { return options_; }
  // The page's Content-Security-Policy, which names the port.
  const std::string& security_policy() const { return security_policy_; }

  void open_gate() override {
    std::vector<std::shared_ptr<HttpSession>> held;
    {
      std::lock_guard lock(mutex_);
      gate_open_ = true;
      held.swap(held_);
    }
    for (auto& session : held) session->redirect_held();
  }

  // Testing the gate under the lock that open_gate takes leaves no request stranded: it is either
  // in the list that open_gate swaps out or sees the gate open and is refused.
  bool hold(std::shared_ptr<HttpSession> session) {
    std::lock_guard lock(mutex_);
    if (gate_open_ || held_.size() >= kMaxHeldRequests) return false;
    held_.push_back(std::move(session));
    return true;
  }

  // Returns whether some live session was given the text, not whether it arrived; a socket still
  // in its handshake counts. Posting under the lock gives every socket the same order of messages.
  bool send(std::string text) override {
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::lock_guard lock(mutex_);
    bool sent = false;
    for (auto& weak : sockets_)
      if (auto session = weak.lock()) {
        session->send(shared);
        sent = true;
      }
    return sent;
  }

  void add_socket(const std::shared_ptr<SocketSession>& session) {
    std::lock_guard lock(mutex_);
    std::erase_if(sockets_, [](auto& weak) { return weak.expired(); });
    sockets_.push_back(session);
  }
  void remove_socket(const SocketSession* session) {
    std::lock_guard lock(mutex_);
    std::erase_if(sockets_, [&](auto& weak) { return weak.expired() || weak.lock().get() == session; });
  }

  // Counts a new connection as unproven; past the limit the oldest unproven one is closed.
  void admit(const std::shared_ptr<HttpSession>& session) {
    std::shared_ptr<HttpSession> evicted;
    {
      std::lock_guard lock(mutex_);
      std::erase_if(unproven_, [](auto& weak) {
        auto held = weak.lock();
        return !held || held->proven();
      });
      // With a limit of 4 and four waiting, a fifth connection closes the first. A limit of 0
      // counts as 1, since front() needs a non-empty list.
      if (unproven_.size() >= std::max<std::size_t>(1, options_.max_unproven)) {
        evicted = unproven_.front().lock();
        unproven_.pop_front();
      }
      unproven_.push_back(session);
    }
    if (evicted) evicted->evict();
  }

  // Closes the oldest unproven connection, when there is one: it frees a descriptor.
  void evict_oldest() {
    std::shared_ptr<HttpSession> evicted;
    {
      std::lock_guard lock(mutex_);
      // Entries that have ended or proven themselves are popped on the way without being closed.
      while (!evicted && !unproven_.empty()) {
        evicted = unproven_.front().lock();
        unproven_.pop_front();
        if (evicted && evicted->proven()) evicted.reset();
      }
    }
    if (evicted) evicted->evict();
  }

  // Only the first call does the work. It joins the server's threads, so it must not run on one of
  // them.
  void stop() override {
    if (stopped_.exchange(true)) return;
    asio::post(io_, [this] {
      beast::error_code ignored;
      rest_.cancel();
      acceptor_.close(ignored);
    });
    {
      std::lock_guard lock(mutex_);
      held_.clear();
      sockets_.clear();
      unproven_.clear();
    }
    io_.stop();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  // Waits for a connection and takes every one that is waiting, each close-on-exec. When the
  // process has no descriptor left, the oldest unproven connection is closed and the acceptor rests
  // a moment instead of trying again at once.
  void accept_next() {
    // Waits for readiness only, so that accept4 can set close-on-exec in the same step. The
    // listener is non-blocking, and EAGAIN ends the loop once no connection is waiting.
    acceptor_.async_wait(tcp::acceptor::wait_read, [this](beast::error_code error) {
      if (error == asio::error::operation_aborted || !acceptor_.is_open()) return;
      for (;;) {
        platform::UniqueFd accepted(
            ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!accepted.valid()) {
          if (errno == EINTR || errno == ECONNABORTED) continue;
          if (errno == EAGAIN || errno == EWOULDBLOCK) break;
          if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            evict_oldest();
            rest_.expires_after(kAcceptRest);
            rest_.async_wait([this](beast::error_code rested) {
              if (!rested) accept_next();
            });
            // No new wait is started here: the pending connection would make it ready at once. The
            // timer calls accept_next, unless it is cancelled.
            return;
          }
          break;
        }
        beast::error_code assigned;
        // The io_context may run on several threads; the strand keeps this connection's handlers
        // from overlapping.
        tcp::socket socket(asio::make_strand(io_));
        socket.assign(tcp::v4(), accepted.get(), assigned);
        if (assigned) continue;
        accepted.release();
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto session = std::make_shared<HttpSession>(std::move(socket), *this);
        admit(session);
        session->start();
      }
      accept_next();
    });
  }

  ServerOptions options_;
  // Declared before the acceptor and the timer, which are built on it and must be destroyed first.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::steady_timer rest_{io_};
  std::uint16_t port_ = 0;
  std::string security_policy_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  bool gate_open_ = false;
  std::vector<std::shared_ptr<HttpSession>> held_;
  std::vector<std::weak_ptr<SocketSession>> sockets_;
  std::deque<std::weak_ptr<HttpSession>> unproven_;
};

void HttpSession::read_header() {
  // The first request must come soon; later ones may wait as long as the page keeps a connection idle.
  stream_.expires_after(proven_ ? server_.options().idle_timeout : server_.options().header_timeout);
  start_header_read();
}

void SocketSession::run(http::request<http::empty_body> request) {
  socket_.read_message_max(kMaxSocketMessage);
  // Sets time limits for the handshake and for silence, with pings that keep a live but quiet page
  // connected.
  socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  // Registered before the handshake answer goes out: once the page sees its socket open, every
  // later message reaches it. Messages wait in the queue until the handshake is done.
  server_.add_socket(shared_from_this());
  socket_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
    if (error) return self->server_.remove_socket(self.get());
    self->accepted_ = true;
    if (!self->queue_.empty()) self->write_next();
    self->read_next();
  });
}

void SocketSession::read_next() {
  // Reading must go on although messages are dropped: it is how Beast answers pings and close
  // frames and how the end of the socket is noticed.
  socket_.async_read(incoming_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    if (error) {
      self->server_.remove_socket(self.get());
      return;
    }
    self->incoming_.clear();
    self->read_next();
  });
}

void HttpSession::on_header(beast::error_code error, std::size_t) {
  if (error == http::error::end_of_stream || error == asio::error::eof || error == asio::error::connection_reset ||
      error == asio::error::operation_aborted)
    return;
  if (error == beast::error::timeout) return;
  if (error) return refuse(http::status::bad_request, "the request could not be read");
  // The header's time limit must not cut off a long body, a slow command or a held request.
  stream_.expires_never();
  auto& request = header_->get();
  // Copied out, because for a call the parser is gone before the answer is written.
  version_ = request.version();
  keep_alive_ = request.keep_alive();
  target_ = std::string(request.target());
  const std::string path = target_.substr(0, target_.find('?'));
  // /ws?x=1 is a socket and /ipc/save a call, while /ws/ and /ipc count as page files.
  const RequestKind kind = path == "/ws"                 ? RequestKind::Socket
                           : path.rfind("/ipc/", 0) == 0 ? RequestKind::Call
                                                         : RequestKind::Page;
  const RequestFacts facts{field(request, http::field::host), field(request, http::field::origin),
                           field(request, "Sec-Fetch-Site"), field(request, http::field::cookie)};
  const Verdict verdict = check_request(kind, facts, server_.port(), server_.options().secret);
  // Only a GET of / whose sole lack is the cookie may wait. hold refuses once the gate is open or
  // the list is full, and the request then gets the 403 below.
  if (verdict == Verdict::NoSecret && kind == RequestKind::Page && request.method() == http::verb::get && path == "/" &&
      server_.hold(shared_from_this())) {
    proven_ = true;  // held requests have a limit of their own
    return;
  }
  if (verdict != Verdict::Allowed) return refuse(http::status::forbidden, "only Durira's own page may call Durira");
  proven_ = true;

  switch (kind) {
    case RequestKind::Socket: {
      if (!websocket::is_upgrade(request)) return refuse(http::status::bad_request, "/ws takes a WebSocket upgrade");
      // From here the TCP socket belongs to the new session; this one has nothing pending and
      // ends.
      auto session = std::make_shared<SocketSession>(stream_.release_socket(), server_);
      session->run(header_->release());
      return;
    }
    case RequestKind::Page:
      if (request.method() != http::verb::get)
        return refuse(http::status::method_not_allowed, "page files are read with GET");
      return serve_page(path);
    case RequestKind::Call: {
      if (request.method() != http::verb::post)
        return refuse(http::status::method_not_allowed, "a call is sent with POST");
      const std::size_t limit = server_.options().max_body;
      // A declared length is checked before the rest of the body is read. Without one, as with
      // chunked bodies, the string parser counts while reading.
      if (const auto length = header_->content_length()) {
        if (*length > limit) return refuse_too_large();
        return read_body_directly(std::size_t(*length));
      }
      body_.emplace(std::move(*header_));
      body_->body_limit(limit);
      // The buffer starts small; large chunked bodies would otherwise be read 512 bytes at a time.
      buffer_.reserve(kBodyReadBuffer);
      http::async_read(stream_, buffer_, *body_, [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error == http::error::body_limit) return self->refuse_too_large();
        if (error) return;
        auto request = self->body_->release();
        self->body_.reset();
        self->header_.reset();
        std::string body = std::move(request.body());
        self->dispatch(request, std::move(body));
      });
      return;
    }
  }
}

// A body of known length is read straight into its own string, without the parser's copy.
void HttpSession::read_body_directly(std::size_t length) {
  body_text_.resize(length);
  // Part of the body may have come with the header. Of 1000 bytes with 300 buffered, 300 are
  // copied and 700 read behind them. The minimum leaves a following request's bytes in the buffer.
  const std::size_t buffered = std::min(buffer_.size(), length);
  asio::buffer_copy(asio::buffer(body_text_.data(), buffered), buffer_.data());
  buffer_.consume(buffered);
  asio::async_read(stream_, asio::buffer(body_text_.data() + buffered, length - buffered),
                   [self = shared_from_this()](beast::error_code error, std::size_t) {
                     if (error) return;
                     auto request = self->header_->release();
                     self->header_.reset();
                     self->dispatch(request, std::move(self->body_text_));
                     self->body_text_.clear();
                   });
}

void HttpSession::refuse_too_large() {
  refuse(http::status::payload_too_large,
         "a call's body is at most " + std::to_string(server_.options().max_body) + " bytes");
}

void HttpSession::dispatch(const http::fields& request, std::string body) {
  const std::string path = target_.substr(0, target_.find('?'));
  // Skips the five characters of /ipc/, which on_header has already matched; /ipc/a%20b gives the
  // name "a b".
  auto name = percent_decode_strict(std::string_view(path).substr(5));
  if (!name) return refuse(http::status::bad_request, "the command name is not percent-encoded text");
  ipc::CallHandler& calls = *server_.options().calls;
  const auto route = calls.route(*name);
  if (!route) {
    nlohmann::json unhandled = {{"unhandled", *name}};
    return reply(http::status::not_found, "application/json",
                 unhandled.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {});
  }

  const std::string_view type = field(request, http::field::content_type).value_or("");
  const std::string_view media = type.substr(0, type.find(';'));
  ipc::BodyKind kind = ipc::BodyKind::Json;
  // Stays an empty object for a raw body and for a call without a body.
  nlohmann::json args = nlohmann::json::object();
  if (media == "application/octet-stream") {
    kind = ipc::BodyKind::Raw;
  } else if (media == "application/json" || (media.empty() && body.empty())) {
    if (!body.empty()) {
      args = nlohmann::json::parse(body, nullptr, false);
      if (args.is_discarded()) return refuse(http::status::bad_request, "the call's arguments are not valid JSON");
      if (!args.is_object()) return refuse(http::status::bad_request, "the call's arguments are not a JSON object");
    }
    body.clear();
  } else {
    return refuse(http::status::bad_request, "a call's body is JSON or bytes");
  }

  std::vector<ipc::Header> headers;
  for (const auto& entry : request) {
    // The cookie holds the session secret, which is not passed on to command handlers.
    if (entry.name() == http::field::cookie) continue;
    std::string lower(entry.name_string());
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    headers.push_back({std::move(lower), std::string(entry.value())});
  }
  // May be called from any thread, and after invoke has returned: the answer is posted to the
  // strand. It holds the session, so the connection stays open until the answer; no other
  // operation is pending meanwhile.
  auto responder = [self = shared_from_this()](ipc::Answer answer) {
    asio::post(self->stream_.get_executor(),
               [self, answer = std::move(answer)]() mutable { self->answer(std::move(answer)); });
  };
  calls.invoke(*route, ipc::Call(std::move(*name), kind, std::move(args), std::move(body), std::move(headers), &server_,
                                 std::move(responder)));
}

void HttpSession::serve_page(const std::string& path) {
  auto file = find_page_file(path);
  if (!file) return reply(http::status::not_found, "text/plain; charset=utf-8", "not found", {});
  reply(http::status::ok, file->mime, std::move(file->body), {{"Content-Security-Policy", server_.security_policy()}});
}

}  // namespace

Result<std::unique_ptr<Server>> Server::start(ServerOptions options) {
  // Checked once here, because dispatch dereferences calls without a test.
  if (!options.calls) return fail("the host has no call handler");
  auto server = std::make_unique<HostServer>(std::move(options));
  if (auto listening = server->listen(); !listening) return fail(std::move(listening.error()));
  return std::unique_ptr<Server>(std::move(server));
}

}  // namespace durira::host
