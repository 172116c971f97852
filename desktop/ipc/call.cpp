/*
 * Represents one command call: it reads typed arguments from a JSON object, hands out channels for
 * messages on the way, and delivers at most one answer. The argument readers turn a missing key or
 * a wrong kind into an error sentence that names the key and the command. A channel shares its
 * state with the call, so the answer can say how many messages were sent. Every resolve and reject
 * ends in answer(), which uses up the responder; a call destroyed before that rejects itself.
 */
#include "desktop/ipc/call.h"

#include <cmath>
#include <limits>
#include <utility>

namespace durira::ipc {
namespace {

using nlohmann::json;

std::string kind_of(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "another kind of value";
  }
}

// For a number where text was wanted this gives "expected a string, found a number".
std::string expected(std::string_view what, const json& found) {
  return "expected " + std::string(what) + ", found " + kind_of(found);
}

constexpr std::string_view kMissing = "the key is missing";

// Channel ids travel in the answer header, so they keep to a small alphabet.
bool is_channel_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

}  // namespace

// The code must be valid UTF-8, or its dump throws; bad bytes in the message are replaced instead.
std::string coded_error_json(const CodedError& error) {
  return "{\"code\":" + json(error.code).dump() +
         ",\"message\":" + json(error.message).dump(-1, ' ', false, json::error_handler_t::replace) + "}";
}

// The frame carries the id in its original JSON form, so a numeric 9 goes back as 9 and not "9". A
// message counts only once the sink has accepted it; with no sink, or a refusal, the result is
// false.
bool Channel::send(const json& message) const {
  json frame = json::object();
  frame["channel"] = state_->id_value;
  frame["message"] = message;
  if (!state_->sink || !state_->sink->send(frame.dump(-1, ' ', false, json::error_handler_t::replace))) return false;
  state_->sent.fetch_add(1, std::memory_order_relaxed);
  return true;
}

// Arguments that are not an object become an empty one, so the readers can search it and report a
// missing key.
Call::Call(std::string name, BodyKind kind, json args, std::string body, std::vector<Header> headers, MessageSink* sink,
           Responder responder)
    : name_(std::move(name)),
      kind_(kind),
      args_(args.is_object() ? std::move(args) : json::object()),
      body_(std::move(body)),
      headers_(std::move(headers)),
      sink_(sink),
      responder_(std::move(responder)) {}

// The responder is emptied explicitly, because a moved-from function need not be empty and the old
// call's destructor would then answer too.
Call::Call(Call&& other) noexcept
    : name_(std::move(other.name_)),
      kind_(other.kind_),
      args_(std::move(other.args_)),
      body_(std::move(other.body_)),
      headers_(std::move(other.headers_)),
      sink_(other.sink_),
      responder_(std::exchange(other.responder_, nullptr)),
      channels_(std::move(other.channels_)) {}

Call::~Call() {
  if (responder_) reject("the command " + name_ + " ended without an answer");
}

// The comparison is exact, case included, and the first match wins. The view points into this
// call, so it must not outlive it.
std::optional<std::string_view> Call::header(std::string_view name) const {
  for (const Header& header : headers_)
    if (header.name == name) return std::string_view(header.value);
  return std::nullopt;
}

std::string Call::argument_error(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + name_ + "`: " + std::string(reason);
}

Result<std::string> Call::text(std::string_view key) const {
  auto found = args_.find(key);
  if (found == args_.end()) return fail(argument_error(key, kMissing));
  if (!found->is_string()) return fail(argument_error(key, expected("a string", *found)));
  return found->get<std::string>();
}

// A missing key and null both give an empty value; any other kind is still an error.
Result<std::optional<std::string>> Call::optional_text(std::string_view key) const {
  auto found = args_.find(key);
  if (found == args_.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return fail(argument_error(key, expected("a string or null", *found)));
  return std::optional<std::string>(found->get<std::string>());
}

Result<bool> Call::boolean(std::string_view key) const {
  auto found = args_.find(key);
  if (found == args_.end()) return fail(argument_error(key, kMissing));
  if (!found->is_boolean()) return fail(argument_error(key, expected("a boolean", *found)));
  return found->get<bool>();
}

// Accepts 3 and also 3.0, but not 3.5. An unsigned value too large for the signed result falls
// through to the error instead of wrapping.
Result<std::int64_t> Call::whole(std::string_view key) const {
  auto found = args_.find(key);
  if (found == args_.end()) return fail(argument_error(key, kMissing));
  if (found->is_number_integer() &&
      !(found->is_number_unsigned() &&
        found->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())))
    return found->get<std::int64_t>();
  if (found->is_number_float()) {
    const double value = found->get<double>();
    // Below 2^53 a double holds every whole number exactly. NaN fails the first comparison and
    // infinity the second.
    if (std::trunc(value) == value && std::abs(value) < 9.007199254740992e15) return std::int64_t(value);
  }
  return fail(argument_error(key, expected("a whole number", *found)));
}

Result<std::optional<std::int64_t>> Call::optional_whole(std::string_view key) const {
  auto found = args_.find(key);
  if (found == args_.end() || found->is_null()) return std::optional<std::int64_t>();
  auto value = whole(key);
  if (!value) return fail(std::move(value.error()));
  return std::optional<std::int64_t>(*value);
}

// A whole double such as 5.0 is accepted too. With a max of 10, the value 11 gives "expected a
// whole number from 0 to 10, found a number".
Result<std::uint64_t> Call::unsigned_whole(std::string_view key, std::uint64_t max) const {
  auto found = args_.find(key);
  if (found == args_.end()) return fail(argument_error(key, kMissing));
  const std::string wanted = "a whole number from 0 to " + std::to_string(max);
  // A signed value is checked for its sign first, since -1 read as unsigned would be huge.
  if (found->is_number_unsigned() || (found->is_number_integer() && found->get<std::int64_t>() >= 0)) {
    const std::uint64_t value = found->get<std::uint64_t>();
    if (value <= max) return value;
  } else if (found->is_number_float()) {
    const double value = found->get<double>();
    if (value >= 0 && std::trunc(value) == value && value < 9.007199254740992e15 && std::uint64_t(value) <= max)
      return std::uint64_t(value);
  }
  return fail(argument_error(key, expected(wanted, *found)));
}

Result<double> Call::number(std::string_view key) const {
  auto found = args_.find(key);
  if (found == args_.end()) return fail(argument_error(key, kMissing));
  if (!found->is_number()) return fail(argument_error(key, expected("a number", *found)));
  return found->get<double>();
}

// Accepts only an object with the single key "__channel", such as {"__channel": "c1"}. Each
// success adds an entry to the call's list, which the answer's counts are built from.
Result<Channel> Call::channel(std::string_view key) {
  auto found = args_.find(key);
  if (found == args_.end()) return fail(argument_error(key, kMissing));
  const json* id = nullptr;
  if (found->is_object() && found->size() == 1 && found->contains("__channel")) id = &(*found)["__channel"];
  if (!id || !(id->is_string() || id->is_number_unsigned() || id->is_number_integer()))
    return fail(argument_error(key, expected("a channel", *found)));
  // The text form is checked and used in the counts, while the original value is kept for the
  // frames.
  std::string text = id->is_string() ? id->get<std::string>() : id->dump();
  if (!is_channel_id(text)) return fail(argument_error(key, "a channel id is 1 to 64 letters, digits, \"-\" or \"_\""));
  // Shared, so a channel may outlive the call. The sink is a plain pointer and has to live as long
  // as the channel is used.
  auto state = std::make_shared<Channel::State>();
  state->id = std::move(text);
  state->id_value = *id;
  state->sink = sink_;
  channels_.push_back(state);
  return Channel(std::move(state));
}

void Call::resolve(const json& value) {
  answer(Answer::Kind::Json, value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Keys keep the order they were inserted in, where the plain json type sorts them.
void Call::resolve_ordered(const nlohmann::ordered_json& value) {
  answer(Answer::Kind::Json, value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void Call::resolve_bytes(std::string bytes) { answer(Answer::Kind::Bytes, std::move(bytes)); }

void Call::reject(std::string_view sentence) {
  answer(Answer::Kind::Rejection, json(sentence).dump(-1, ' ', false, json::error_handler_t::replace));
}

void Call::reject(const CodedError& error) { answer(Answer::Kind::Rejection, coded_error_json(error)); }

void Call::reject_value(const nlohmann::ordered_json& value) {
  answer(Answer::Kind::Rejection, value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void Call::answer(Answer::Kind kind, std::string body) {
  // A second answer is dropped silently, so the first one stands.
  if (!responder_) return;
  Answer answer{kind, std::move(body), {}};
  for (const auto& channel : channels_) {
    if (!answer.channel_counts.empty()) answer.channel_counts += ',';
    // Gives "c1=3,c2=0" for two channels, in the order they were asked for. Messages sent after
    // this point are missing from the counts.
    answer.channel_counts += channel->id + "=" + std::to_string(channel->sent.load(std::memory_order_relaxed));
  }
  // Taken out of the call before it runs, so an attempt to answer again from inside the responder
  // does nothing.
  Responder responder = std::move(responder_);
  responder_ = nullptr;
  responder(std::move(answer));
}

}  // namespace durira::ipc
