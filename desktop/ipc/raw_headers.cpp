/*
 * Turns the text of request headers into checked numbers, ids and paths, and checks that a call's
 * body came as raw bytes. The templates in the header look a value up and pass it to the readers
 * here. A missing value and one with unreadable bytes give the same "no header" sentence, before
 * any parsing starts.
 */
#include "desktop/ipc/raw_headers.h"

#include "core/base/percent.h"
#include "core/base/utf8.h"

namespace durira::ipc {
namespace {

// Visible ASCII (space included) or a tab: anything else means the header was not sent as the page sends it.
bool readable(std::string_view value) {
  for (unsigned char c : value) {
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

std::string no_header(std::string_view name) { return "the request has no " + std::string(name) + " header"; }

}  // namespace

Result<uint64_t> read_number_header(std::optional<std::string_view> value, std::string_view name, uint64_t bound) {
  if (!value || !readable(*value)) return fail(no_header(name));
  std::string_view digits = *value;
  // One leading plus is accepted: "+5" reads as 5, while "+" and "++5" are refused.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const std::string not_whole = std::string(name) + " is not a whole number";
  if (digits.empty()) return fail(not_whole);
  uint64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fail(not_whole);
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so the next value can neither pass the bound nor wrap. With a
    // bound of 255, after "25" a 6 gives (255 - 6) / 10 = 24 and is refused, while a 5 gives 25
    // and passes. The subtraction relies on a bound of at least 9.
    if (number > (bound - digit) / 10) return fail(not_whole);
    number = number * 10 + digit;
  }
  return number;
}

Result<std::string> read_path_header(std::optional<std::string_view> value) {
  if (!value || !readable(*value)) return fail(no_header("x-path"));
  auto decoded = percent_decode_strict(*value);
  if (!decoded) return fail(std::string(kPathNotPercentEncoded));
  // Checked after decoding, because the escapes themselves are plain ASCII and only the decoded
  // bytes can break UTF-8.
  if (!utf8::is_valid(*decoded)) return fail(std::string(kPathNotUtf8));
  return std::move(*decoded);
}

Result<uint32_t> narrow_id(uint64_t id) {
  if (id > UINT32_MAX) return fail(std::string(kNumberTooLarge));
  return static_cast<uint32_t>(id);
}

Status<> require_raw_body(const Call& call, std::string_view sentence) {
  if (call.body_kind() == BodyKind::Raw) return ok();
  return fail(std::string(sentence));
}

}  // namespace durira::ipc
