// The bridge's two HTTP clients over libcurl (one through the system proxy, one without any proxy for
// this computer), one exchange per request with redirects followed here under the address policy,
// the answer read under its cap, and every client failure turned into a short NetError.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/net/bridge_frame.h"
#include "core/net/request_registry.h"
#include "core/net/url_policy.h"

namespace durira::net {

inline constexpr std::size_t kMaxAnswerHeadBytes = 262144;
inline constexpr std::size_t kMaxReservedBody = 8388608;

struct BridgeOptions {
  std::string user_agent = "Durira/0.1.1";
  int connect_seconds = 30;
  int read_seconds = 600;
  // Test-only: the certificates trusted in place of the system's.
  std::string ca_file;
  // Test-only: libcurl connect-to rewrites, "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT".
  std::vector<std::string> connect_to;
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

class HttpBridge {
 public:
  static NetResult<std::shared_ptr<HttpBridge>> build(BridgeOptions options);
  ~HttpBridge();
  HttpBridge(const HttpBridge&) = delete;
  HttpBridge& operator=(const HttpBridge&) = delete;

  const BridgeOptions& options() const { return options_; }

  // One request to `url` (no redirects followed); gives the answer's head. With `cancel`, a cancel
  // ends the send at once.
  NetResult<AnswerHead> send(const Url& url, const Outgoing& request, CancelSignal* cancel, HopReader& reader);

  struct Share;

 private:
  explicit HttpBridge(BridgeOptions options);
  BridgeOptions options_;
  std::unique_ptr<Share> proxied_;
  std::unique_ptr<Share> direct_;
};

// The request sent, its redirects followed, the answer read under `request.cap`.
NetResult<NetAnswer> exchange(HttpBridge& bridge, const NetRequest& request, CancelSignal& cancel);

// Every answer header but set-cookie, names together in order of first appearance, values read as Latin-1.
HeaderList answer_headers(const HeaderList& received);

NetError net_error_timeout_connect(const Url& url, int seconds);
NetError net_error_timeout_read(const Url& url, int seconds);

}  // namespace durira::net
