// The network bridge's error as the page reads it.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/net/net_error.h"

namespace durira::net {

// The wire name of a kind: "not-allowed", "bad-request", "too-large", ...
std::string_view wire_name(NetErrorKind kind);
// {"kind", "message"} and "limit" only when it has one.
nlohmann::ordered_json net_error_json(const NetError& error);

}  // namespace durira::net
