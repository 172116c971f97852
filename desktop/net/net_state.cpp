/*
 * Builds the HTTP bridge once per run and reads its settings from the environment.
 */
#include "desktop/net/net_state.h"

#include <cstdlib>
#include <string_view>

namespace durira::net {

NetResult<std::shared_ptr<HttpBridge>> NetState::bridge() {
  // The result is stored even when it is an error, so a failed build is not tried again.
  std::call_once(built_, [this] { bridge_.emplace(HttpBridge::build(bridge_options())); });
  return *bridge_;
}

BridgeOptions bridge_options() {
  BridgeOptions options;
  // An empty variable counts as unset.
  if (const char* ca = std::getenv("DURIRA_TEST_CA_FILE"); ca && *ca) options.client.ca_file = ca;
  if (const char* rules = std::getenv("DURIRA_TEST_CONNECT_TO"); rules && *rules) {
    std::string_view rest(rules);
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      // Skips empty entries: "a,,b" gives "a" and "b".
      if (comma != 0) options.client.connect_to.emplace_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return options;
}

}  // namespace durira::net
