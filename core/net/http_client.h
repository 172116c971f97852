// The program's one HTTP client, over libcurl: HTTP and HTTPS only, the system's certificates (or
// the ones a test trusts in their place), the system's proxy settings except for this computer,
// which is always reached directly, Durira's user agent, no redirect ever followed by the client,
// and time limits chosen per request. The network bridge, the update service and the speech pack
// downloads all send through it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/request_registry.h"
#include "core/net/url_policy.h"

namespace durira::net {

inline constexpr std::size_t kMaxAnswerHeadBytes = 262144;

// "Durira/" and the program's version, sent when a request has no user-agent header of its own.
std::string_view user_agent();

struct ClientOptions {
  // The certificates trusted in place of the system's; empty for the system's.
  std::string ca_file;
  // Test-only: libcurl connect-to rewrites, "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT".
  std::vector<std::string> connect_to;
  // Every address reached directly, never through the system's proxy.
  bool no_proxy = false;
};

struct TimeLimits {
  int connect_seconds = 30;          // resolving the host and connecting, TLS included
  int read_seconds = 600;            // the longest silence while waiting for the head or the body
  std::optional<int> total_seconds;  // the whole exchange, when it is limited
};

// The status line and headers of one answer, header values as received.
struct AnswerHead {
  int status = 0;
  HeaderList headers;
  std::optional<std::uint64_t> declared_length;
  std::optional<std::string> header(std::string_view name) const;
};

// What one send does with the answer as it arrives.
class HopReader {
 public:
  virtual ~HopReader() = default;
  // True to read the body; false drops the answer unread; an error ends the send with it.
  virtual NetResult<bool> head(const AnswerHead& head) = 0;
  virtual NetResult<Unit> piece(std::string_view bytes) = 0;
};

// Why a send failed, for callers that word their failures themselves.
struct SendFailure {
  enum class Kind {
    Reader,        // the reader's own error
    Cancelled,     // the cancel signal came
    Timeout,       // connecting, a silence or the whole exchange took too long
    NoConnection,  // the host (or the proxy) could not be resolved or reached
    CutShort,      // the answer ended before its declared length
    Other,         // TLS and every other failure
  };
  Kind kind = Kind::Other;
  std::string client_text;  // the HTTP library's own words for it
};

class HttpClient {
 public:
  static NetResult<std::shared_ptr<HttpClient>> build(ClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // One request to `url` (no redirects followed); gives the answer's head, or the error in the
  // network bridge's words, with its class in `failure` when given. With `cancel`, a cancel ends the
  // send at once.
  NetResult<AnswerHead> send(const Url& url, const Outgoing& request, const TimeLimits& limits, CancelSignal* cancel,
                             HopReader& reader, SendFailure* failure = nullptr);

  struct Share;

 private:
  explicit HttpClient(ClientOptions options);
  ClientOptions options_;
  std::unique_ptr<Share> proxied_;
  std::unique_ptr<Share> direct_;
};

NetError net_error_timeout_connect(const Url& url, int seconds);
NetError net_error_timeout_read(const Url& url, int seconds);

}  // namespace durira::net
