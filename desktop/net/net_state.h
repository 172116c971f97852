// The `Net` shared state: the bridge's HTTP clients, built on first use and kept for the run (or the
// error their build gave), and the registry of running requests.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "core/net/http_bridge.h"
#include "core/net/request_registry.h"

namespace durira::net {

class NetState {
 public:
  // The bridge, built by the first caller; later callers get it, or a copy of the build's error.
  NetResult<std::shared_ptr<HttpBridge>> bridge();

  RequestRegistry requests;

 private:
  std::once_flag built_;
  std::optional<NetResult<std::shared_ptr<HttpBridge>>> bridge_;
};

// The clients' settings: only in tests, DURIRA_TEST_CA_FILE (the only certificates trusted) and
// DURIRA_TEST_CONNECT_TO (comma-separated HOST:PORT:TO-HOST:TO-PORT rewrites).
BridgeOptions bridge_options();

}  // namespace durira::net
