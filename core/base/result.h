// A value or the reason it could not be had. Expected failures travel as values, never as exceptions.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace durira {

// The failure half of a Result: `return fail("no project is open");`
template <class E>
struct Failure {
  E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}
inline Failure<std::string> fail(const char* error) { return {std::string(error)}; }

struct Unit {};

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Result(Failure<F> failure) : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

// For operations that give nothing back but may fail.
template <class E = std::string>
using Status = Result<Unit, E>;

inline Status<> ok() { return Unit{}; }

// The text of an error: a sentence as it stands, any other error type by its `text()`.
inline const std::string& error_text(const std::string& error) { return error; }
template <class E>
decltype(auto) error_text(const E& error) {
  return error.text();
}

// How RETURN_IF_ERROR and ASSIGN_OR_RETURN pass a failure on by default: as it is.
struct PassOn {
  template <class E>
  auto operator()(E&& error) const {
    return fail(std::forward<E>(error));
  }
};
inline constexpr PassOn pass_on{};

// Passes a failure on as its sentence, for a caller whose errors are plain sentences.
struct AsText {
  template <class E>
  Failure<std::string> operator()(const E& error) const {
    return {std::string(error_text(error))};
  }
};
inline constexpr AsText as_text{};

}  // namespace durira

// Passing a failure on, in the shape of base/types/expected_macros.h:
//   RETURN_IF_ERROR(status);                    returns fail(error) when `status` failed
//   ASSIGN_OR_RETURN(auto value, result);       declares `value` from the result, or returns fail(error)
// A last argument maps the error to what the function returns: `as_text`, a lambda, or `call.rejecter()`
// in a command handler (which answers the call and returns).
#define DURIRA_RESULT_CONCAT_(a, b) a##b
#define DURIRA_RESULT_CONCAT(a, b) DURIRA_RESULT_CONCAT_(a, b)
#define DURIRA_RESULT_NAME DURIRA_RESULT_CONCAT(durira_result_, __LINE__)
#define DURIRA_RESULT_PICK(_1, _2, _3, name, ...) name

#define DURIRA_RETURN_IF_ERROR_2(expr, on_error)            \
  do {                                                      \
    auto durira_status_ = (expr);                           \
    if (!durira_status_.ok()) [[unlikely]]                  \
      return (on_error)(std::move(durira_status_).error()); \
  } while (false)
#define DURIRA_RETURN_IF_ERROR_1(expr) DURIRA_RETURN_IF_ERROR_2(expr, ::durira::pass_on)
#define RETURN_IF_ERROR(...) \
  DURIRA_RESULT_PICK(__VA_ARGS__, _, DURIRA_RETURN_IF_ERROR_2, DURIRA_RETURN_IF_ERROR_1, _)(__VA_ARGS__)

#define DURIRA_ASSIGN_OR_RETURN_3(lhs, expr, on_error)        \
  auto DURIRA_RESULT_NAME = (expr);                           \
  if (!DURIRA_RESULT_NAME.ok()) [[unlikely]]                  \
    return (on_error)(std::move(DURIRA_RESULT_NAME).error()); \
  lhs = std::move(DURIRA_RESULT_NAME).value()
#define DURIRA_ASSIGN_OR_RETURN_2(lhs, expr) DURIRA_ASSIGN_OR_RETURN_3(lhs, expr, ::durira::pass_on)
#define ASSIGN_OR_RETURN(...) \
  DURIRA_RESULT_PICK(__VA_ARGS__, DURIRA_ASSIGN_OR_RETURN_3, DURIRA_ASSIGN_OR_RETURN_2, _, _)(__VA_ARGS__)
