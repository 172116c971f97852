/*
 * Turns a network error into the JSON object the page receives, with a fixed name for each kind.
 */
#include "desktop/net/net_answers.h"

namespace durira::net {

std::string_view wire_name(NetErrorKind kind) {
  switch (kind) {
    case NetErrorKind::NotAllowed: return "not-allowed";
    case NetErrorKind::BadRequest: return "bad-request";
    case NetErrorKind::TooLarge: return "too-large";
    case NetErrorKind::Timeout: return "timeout";
    case NetErrorKind::Connect: return "connect";
    case NetErrorKind::Network: return "network";
    case NetErrorKind::Redirect: return "redirect";
    case NetErrorKind::Busy: return "busy";
    case NetErrorKind::Cancelled: return "cancelled";
  }
  // Reached only by a value outside the enumerators, which is reported as a general network
  // failure.
  return "network";
}

nlohmann::ordered_json net_error_json(const NetError& error) {
  nlohmann::ordered_json json = {{"kind", wire_name(error.kind)}, {"message", error.message}};
  // The key is left out, not set to null, when there is no limit.
  if (error.limit) json["limit"] = *error.limit;
  return json;
}

}  // namespace durira::net
