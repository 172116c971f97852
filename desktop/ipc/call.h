// One call from the page: its command name, arguments or raw body, headers, channels and the
// one-shot responder. A call that goes out of scope unanswered is rejected, so each is answered once.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/base/result.h"
#include "desktop/ipc/command_error.h"

namespace durira::ipc {

struct Answer {
  enum class Kind { Json, Bytes, Rejection };
  Kind kind = Kind::Json;
  std::string body;            // JSON text for Json and Rejection, the bytes for Bytes
  std::string channel_counts;  // "id=n,id=n" for a call that had channels, else empty
};

using Responder = std::function<void(Answer)>;

// Where channel messages travel: the page's WebSocket. `send` answers whether a socket took the text.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual bool send(std::string text) = 0;
};

// A per-call channel the page created; messages reach the page in the order sent.
class Channel {
 public:
  const std::string& id() const { return state_->id; }
  // Sends {"channel": id, "message": message}; false when no page socket is open.
  bool send(const nlohmann::json& message) const;

 private:
  friend class Call;
  struct State {
    std::string id;
    nlohmann::json id_value;
    MessageSink* sink;
    std::atomic<std::uint64_t> sent{0};
  };
  explicit Channel(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

struct Header {
  std::string name;  // lower case
  std::string value;
};

enum class BodyKind { Json, Raw };

class Call;

// Where a call's name led, found once by `CallHandler::route` and handed back to `invoke`.
using Route = std::size_t;

// What the host hands each call to: the dispatcher, or a bench's own handler.
class CallHandler {
 public:
  virtual ~CallHandler() = default;
  // The route of a call of this name, which will then be taken (and answered); none for a name it
  // does not take.
  virtual std::optional<Route> route(std::string_view name) const = 0;
  // Takes a call by the route its name matched.
  virtual void invoke(Route route, Call call) = 0;
};

class Call {
 public:
  Call(std::string name, BodyKind kind, nlohmann::json args, std::string body, std::vector<Header> headers,
       MessageSink* sink, Responder responder);
  Call(Call&& other) noexcept;
  Call& operator=(Call&&) = delete;
  ~Call();

  std::string_view name() const { return name_; }
  BodyKind body_kind() const { return kind_; }
  // The JSON arguments (an object; empty for a raw body).
  const nlohmann::json& args() const { return args_; }
  // The raw body, unchanged.
  std::string& body() { return body_; }
  // A request header by lower-case name, its value unchanged.
  std::optional<std::string_view> header(std::string_view name) const;

  // Argument readers. A missing key or a value of another type fails with the argument sentence.
  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::int64_t> whole(std::string_view key) const;
  Result<std::optional<std::int64_t>> optional_whole(std::string_view key) const;
  // A whole number from 0 to `max` (u64 and u32 arguments).
  Result<std::uint64_t> unsigned_whole(std::string_view key, std::uint64_t max = UINT64_MAX) const;
  Result<double> number(std::string_view key) const;
  // A channel argument, sent by the page as {"__channel": id}.
  Result<Channel> channel(std::string_view key);

  // Each call is answered once; later answers are ignored.
  void resolve(const nlohmann::json& value);
  // For answers whose keys keep their order.
  void resolve_ordered(const nlohmann::ordered_json& value);
  void resolve_bytes(std::string bytes);
  void reject(std::string_view sentence);
  void reject(const CodedError& error);
  // A rejection whose value is this JSON object (the network bridge's errors).
  void reject_value(const nlohmann::ordered_json& value);
  bool answered() const { return !responder_; }

  // Rejects with an error of any kind: a sentence, a CodedError, or another error by its `text()`.
  template <class E>
  void reject_error(const E& error) {
    if constexpr (std::is_convertible_v<const E&, std::string_view>)
      reject(std::string_view(error));
    else if constexpr (std::is_same_v<E, CodedError>)
      reject(error);
    else
      reject(std::string_view(error_text(error)));
  }
  // The error mapping of ASSIGN_OR_RETURN and RETURN_IF_ERROR in a handler: rejects this call.
  auto rejecter() {
    return [this](const auto& error) { reject_error(error); };
  }
  // Answers a result in one call: its value as JSON (null for a Status), or its error as the rejection.
  template <class T, class E>
  void answer(const Result<T, E>& result) {
    if (!result.ok()) return reject_error(result.error());
    if constexpr (std::is_same_v<T, Unit>)
      resolve(nullptr);
    else if constexpr (std::is_same_v<T, nlohmann::ordered_json>)
      resolve_ordered(result.value());
    else
      resolve(nlohmann::json(result.value()));
  }
  // Answers a result whose value is raw bytes.
  template <class E>
  void answer_bytes(Result<std::string, E>&& result) {
    if (!result.ok()) return reject_error(result.error());
    resolve_bytes(std::move(result).value());
  }

  // "invalid args `key` for command `name`: reason", the sentence of every refused argument.
  std::string argument_error(std::string_view key, std::string_view reason) const;

 private:
  void answer(Answer::Kind kind, std::string body);

  std::string name_;
  BodyKind kind_;
  nlohmann::json args_;
  std::string body_;
  std::vector<Header> headers_;
  MessageSink* sink_;
  Responder responder_;
  std::vector<std::shared_ptr<Channel::State>> channels_;
};

}  // namespace durira::ipc
