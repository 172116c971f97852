/*
 * Turns date text into a moment in UTC and decides whether a manifest may be taken, given the
 * clock and the date last recorded. The text is read by fixed positions, and digits are checked
 * before they are converted. The manifest's date and the record share one parser and one upper
 * limit, but a bad manifest date is an error while a bad record is dropped. Nothing is stored
 * here: the verdict tells the caller whether to record the date.
 */
#include "core/update/manifest_date.h"

namespace durira::update {
namespace {

bool digits(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return false;
  for (std::size_t i = at; i < at + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// The same range must have passed digits() first, as neither bounds nor characters are checked
// here.
int number(std::string_view s, std::size_t at, std::size_t count) {
  int n = 0;
  for (std::size_t i = at; i < at + count; ++i) n = n * 10 + (s[i] - '0');
  return n;
}

// The latest date taken: now and the margin, in the dates' own unit.
DateTime latest(std::chrono::system_clock::time_point now) {
  return std::chrono::time_point_cast<std::chrono::microseconds>(now) + kFutureMargin;
}

// A date that is a date and does not lie beyond now and the margin.
std::optional<DateTime> usable(std::string_view text, std::chrono::system_clock::time_point now) {
  auto date = parse_rfc3339(text);
  if (!date || *date > latest(now)) return std::nullopt;
  return date;
}

}  // namespace

std::optional<DateTime> parse_rfc3339(std::string_view s) {
  using namespace std::chrono;
  // The length test comes first so that the separators up to s[16] can be read directly. Twenty is
  // the 19 characters through the seconds plus at least a 'Z'.
  if (s.size() < 20 || !digits(s, 0, 4) || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' || !digits(s, 8, 2) ||
      (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2) || s[13] != ':' || !digits(s, 14, 2) ||
      s[16] != ':' || !digits(s, 17, 2))
    return std::nullopt;
  const year_month_day day{year(number(s, 0, 4)), month(unsigned(number(s, 5, 2))),
                           std::chrono::day(unsigned(number(s, 8, 2)))};
  // Refuses a day its month lacks, such as 2026-02-30.
  if (!day.ok()) return std::nullopt;
  const int hour = number(s, 11, 2), minute = number(s, 14, 2), second = number(s, 17, 2);
  // Second 60 is let through and carries over in the sum below: 11:59:60 becomes 12:00:00.
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  DateTime moment = sys_days(day) + hours(hour) + minutes(minute) + seconds(second);
  std::size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    const std::size_t start = ++at;
    std::int64_t fraction = 0;
    // Digits past the sixth are consumed but not added, so .1234567 gives 123456.
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at)
      if (at - start < 6) fraction = fraction * 10 + (s[at] - '0');
    if (at == start) return std::nullopt;
    // Scales a short fraction to microseconds: .5 has one place, so 5 is multiplied by ten five
    // times, giving 500000.
    for (std::size_t places = std::min<std::size_t>(at - start, 6); places < 6; ++places) fraction *= 10;
    moment += microseconds(fraction);
  }
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
    if (at + 1 != s.size()) return std::nullopt;
    return moment;
  }
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    if (at + 6 != s.size() || !digits(s, at + 1, 2) || s[at + 3] != ':' || !digits(s, at + 4, 2)) return std::nullopt;
    const int offset_hours = number(s, at + 1, 2), offset_minutes = number(s, at + 4, 2);
    if (offset_hours > 23 || offset_minutes > 59) return std::nullopt;
    const auto offset = hours(offset_hours) + minutes(offset_minutes);
    // The local time is ahead of UTC by a positive offset.
    return s[at] == '+' ? moment - offset : moment + offset;
  }
  return std::nullopt;
}

UpdateResult<DateVerdict> judge_manifest_date(const std::optional<std::string>& pub_date,
                                              const std::optional<std::string>& record,
                                              std::chrono::system_clock::time_point now) {
  std::optional<DateTime> date;
  if (pub_date) {
    date = parse_rfc3339(*pub_date);
    if (!date) return fail(unreadable("its date " + *pub_date + " is not an RFC 3339 date and time"));
    if (*date > latest(now)) return fail(unreadable("its date " + *pub_date + " lies in the future"));
  }
  // An equal date is not older, so the manifest already on record can be taken again.
  if (const auto taken = record ? usable(*record, now) : std::nullopt; taken && (!date || *date < *taken))
    return DateVerdict::Older;
  return date ? DateVerdict::TakeAndRecord : DateVerdict::Take;
}

}  // namespace durira::update
