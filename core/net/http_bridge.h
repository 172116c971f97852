// The network bridge's HTTP side: the program's HTTP client with the bridge's time limits, one
// exchange per request with redirects followed here under the address policy, the answer read under
// its cap, and every client failure turned into a short NetError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/net/bridge_frame.h"
#include "core/net/http_client.h"
#include "core/net/request_registry.h"
#include "core/net/url_policy.h"

namespace durira::net {

inline constexpr std::size_t kMaxReservedBody = 8388608;

struct BridgeOptions {
  int connect_seconds = 30;
  int read_seconds = 600;
  ClientOptions client;
};

class HttpBridge {
 public:
  static NetResult<std::shared_ptr<HttpBridge>> build(BridgeOptions options);
  HttpBridge(const HttpBridge&) = delete;
  HttpBridge& operator=(const HttpBridge&) = delete;

  const BridgeOptions& options() const { return options_; }

  // One request to `url` (no redirects followed) under the bridge's time limits; gives the answer's
  // head. With `cancel`, a cancel ends the send at once.
  NetResult<AnswerHead> send(const Url& url, const Outgoing& request, CancelSignal* cancel, HopReader& reader);

 private:
  HttpBridge(BridgeOptions options, std::shared_ptr<HttpClient> client);
  BridgeOptions options_;
  TimeLimits limits_;
  std::shared_ptr<HttpClient> client_;
};

// The request sent, its redirects followed, the answer read under `request.cap`.
NetResult<NetAnswer> exchange(HttpBridge& bridge, const NetRequest& request, CancelSignal& cancel);

// Every answer header but set-cookie, names together in order of first appearance, values read as Latin-1.
HeaderList answer_headers(const HeaderList& received);

}  // namespace durira::net
