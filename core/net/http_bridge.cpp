/*
 * Takes one bridge request to its final answer. exchange sends it through HttpBridge, which adds
 * the time limits and hands it to HttpClient, while an ExchangeReader judges from the head whether
 * the hop is a redirect to follow or an answer to keep. Each hop gets a new reader; the outgoing
 * request, the current address and the body buffer carry over. An address must pass check_address
 * before anything is sent to it.
 */
#include "core/net/http_bridge.h"

#include <algorithm>

namespace durira::net {

NetResult<std::shared_ptr<HttpBridge>> HttpBridge::build(BridgeOptions options) {
  auto client = HttpClient::build(options.client);
  if (!client) return fail(net_error(NetErrorKind::Network, "the network bridge could not start its HTTP client"));
  return std::shared_ptr<HttpBridge>(new HttpBridge(std::move(options), std::move(*client)));
}

HttpBridge::HttpBridge(BridgeOptions options, std::shared_ptr<HttpClient> client)
    : options_(std::move(options)), client_(std::move(client)) {
  // Read from options_, as the parameter has been moved from. total_seconds stays unset, so a long
  // answer has no overall limit while data keeps coming.
  limits_.connect_seconds = options_.connect_seconds;
  limits_.read_seconds = options_.read_seconds;
}

NetResult<AnswerHead> HttpBridge::send(const Url& url, const Outgoing& request, CancelSignal* cancel,
                                       HopReader& reader) {
  return client_->send(url, request, limits_, cancel, reader);
}

HeaderList answer_headers(const HeaderList& received) {
  HeaderList pairs;
  std::vector<std::string> names;
  for (const auto& header : received)
    if (header.first != "set-cookie" && std::find(names.begin(), names.end(), header.first) == names.end())
      names.push_back(header.first);
  // One pass per name brings repeats together: a, b, a comes out as a, a, b.
  for (const std::string& name : names) {
    for (const auto& [key, value] : received) {
      if (key != name) continue;
      std::string text;
      for (unsigned char c : value) {
        if (c < 0x80) {
          text += char(c);
        } else {
          // A Latin-1 byte from 0x80 up becomes two bytes of UTF-8: 0xE9 gives 0xC3 0xA9.
          text += char(0xC0 | (c >> 6));
          text += char(0x80 | (c & 0x3F));
        }
      }
      pairs.emplace_back(name, std::move(text));
    }
  }
  return pairs;
}

namespace {

// Reads the final answer under the cap, or notes where a redirect leads.
class ExchangeReader final : public HopReader {
 public:
  ExchangeReader(const Url& current, const std::string& method, std::uint64_t cap, std::string& body)
      : current_(current), method_(method), cap_(cap), body_(body) {}

  NetResult<bool> head(const AnswerHead& head) override {
    status_ = head.status;
    ASSIGN_OR_RETURN(auto target, redirect_target(current_, head.status, head.header("location")));
    if (target) {
      target_ = std::move(*target);
      return false;
    }
    // A HEAD answer may declare a length but carries no body, so the cap does not apply to it.
    if (method_ != "HEAD" && head.declared_length && *head.declared_length > cap_)
      return fail(net_error_too_large(cap_));
    body_.clear();
    // The declared length is only a claim, so at most kMaxReservedBody is set aside up front; a
    // longer body grows as pieces arrive.
    body_.reserve(std::size_t(std::min<std::uint64_t>(head.declared_length.value_or(0), kMaxReservedBody)));
    return true;
  }
  NetResult<Unit> piece(std::string_view bytes) override {
    // Also covers answers with no declared length: with a cap of 10 and 8 bytes held, 2 more fit
    // and 3 more fail.
    if (body_.size() + bytes.size() > cap_) return fail(net_error_too_large(cap_));
    body_.append(bytes);
    return Unit{};
  }

  std::optional<Url> target_;
  int status_ = 0;

 private:
  const Url& current_;
  const std::string& method_;
  std::uint64_t cap_;
  std::string& body_;
};

}  // namespace

NetResult<NetAnswer> exchange(HttpBridge& bridge, const NetRequest& request, CancelSignal& cancel) {
  Outgoing outgoing{request.method, request.headers, request.body};
  Url current = request.url;
  int redirects = 0;
  NetAnswer answer;
  for (;;) {
    if (cancel.cancelled()) return fail(net_error_cancelled());
    if (auto allowed = check_address(current); !allowed) return fail(std::move(allowed).error());
    ExchangeReader reader(current, outgoing.method, request.cap, answer.body);
    ASSIGN_OR_RETURN(auto head, bridge.send(current, outgoing, &cancel, reader));
    // A dropped redirect comes back from send as a success, so target_ is what tells it from a
    // final answer.
    if (reader.target_) {
      if (++redirects > kMaxRedirects) return fail(too_many_redirects(current));
      Url target = std::move(*reader.target_);
      if (auto allowed = check_address(target); !allowed) return fail(std::move(allowed).error());
      if (auto moved = redirect_request(current, target, reader.status_, outgoing); !moved)
        return fail(std::move(moved).error());
      current = std::move(target);
      continue;
    }
    answer.status = std::uint16_t(head.status);
    answer.headers = answer_headers(head.headers);
    return answer;
  }
}

}  // namespace durira::net
