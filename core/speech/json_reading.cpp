/*
 * Parses a text into one JSON value under stricter rules than the library's own, then lets callers
 * pull typed fields out of it. Parsing runs with a callback that watches nesting and keys, and its
 * first complaint outranks the parser's own message. A field read goes through one lookup that
 * hides whether the record came as an object or an array, and each typed getter turns an absent or
 * mistyped field into an error naming it.
 */
#include "core/speech/json_reading.h"

#include <set>

namespace durira::speech {

namespace {

constexpr int kMaxDepth = 128;

std::string missing(std::string_view name) { return "missing field `" + std::string(name) + "`"; }
std::string wrong_type(std::string_view name, std::string_view wanted) {
  return "invalid type for field `" + std::string(name) + "`: expected " + std::string(wanted);
}

}  // namespace

// Returning false from the callback only discards a value and parsing goes on, so the first
// complaint is kept in `problem` and looked at once the parser has returned or thrown.
Result<Json> read_json_value(std::string_view text) {
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> problem;
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (problem) return false;
    // The outermost container has depth 0, so 128 nested levels reach depth 127 and pass; the
    // 129th arrives with depth 128 and is refused.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxDepth) {
      problem = "recursion limit exceeded";
      return false;
    }
    if (event == Json::parse_event_t::object_start) {
      // One key set per object still open, innermost last, so {"a":{"a":1}} passes while
      // {"a":1,"a":2} does not.
      open_objects.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == Json::parse_event_t::key && !open_objects.empty()) {
      auto key = parsed.get<std::string>();
      if (!open_objects.back().insert(key).second) {
        problem = "duplicate field `" + key + "`";
        return false;
      }
    }
    return true;
  };
  try {
    Json value = Json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/true);
    if (problem) return fail(*problem);
    if (value.is_discarded()) return fail("the value could not be read");
    return value;
  } catch (const Json::exception& e) {
    if (problem) return fail(*problem);
    return fail(std::string(e.what()));
  }
}

std::optional<std::string> RecordFields::shape_error() const {
  if (value_.is_object()) return std::nullopt;
  if (value_.is_array()) {
    if (value_.size() == names_.size()) return std::nullopt;
    return "invalid length " + std::to_string(value_.size()) + ", expected " + std::to_string(names_.size()) +
           " fields";
  }
  return std::string("invalid type: expected an object or an array");
}

const Json* RecordFields::get(std::string_view name) const {
  if (value_.is_array()) {
    // With names sha256, size, modified, "size" gives element 1. The second bound covers arrays
    // shorter than the names, as shape_error may not have been asked first.
    for (size_t i = 0; i < names_.size() && i < value_.size(); ++i)
      if (names_[i] == name) return &value_[i];
    return nullptr;
  }
  if (!value_.is_object()) return nullptr;
  auto it = value_.find(std::string(name));
  return it == value_.end() ? nullptr : &*it;
}

Result<std::string> RecordFields::text(std::string_view name) const {
  const Json* v = get(name);
  if (!v) return fail(missing(name));
  if (!v->is_string()) return fail(wrong_type(name, "a string"));
  return v->get<std::string>();
}

Result<double> RecordFields::number(std::string_view name) const {
  const Json* v = get(name);
  if (!v) return fail(missing(name));
  if (!v->is_number()) return fail(wrong_type(name, "a number"));
  return v->get<double>();
}

Result<uint64_t> RecordFields::whole(std::string_view name) const {
  const Json* v = get(name);
  if (!v) return fail(missing(name));
  // The parser marks only non-negative integers up to 2^64 − 1 as unsigned, so -1 and 1.0 are both
  // refused.
  if (!v->is_number_unsigned()) return fail(wrong_type(name, "an unsigned whole number"));
  return v->get<uint64_t>();
}

Result<unsigned __int128> RecordFields::whole128(std::string_view name) const {
  const Json* v = get(name);
  if (!v) return fail(missing(name));
  if (v->is_number_unsigned()) return static_cast<unsigned __int128>(v->get<uint64_t>());
  return fail(wrong_type(name, "an unsigned whole number"));
}

}  // namespace durira::speech
