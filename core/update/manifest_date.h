// A manifest's `pub_date` and the channel's seen record: the date of the newest manifest taken on the
// channel, which a later manifest must not be older than.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/update/manifest.h"

namespace durira::update {

// Microseconds reach every year a date can name (nanoseconds would end in 2262).
using DateTime = std::chrono::sys_time<std::chrono::microseconds>;

// How far past this computer's clock a date may lie (the publisher's clock may run ahead of it).
inline constexpr std::chrono::hours kFutureMargin{24};

// An RFC 3339 date-time (`YYYY-MM-DD[Tt ]HH:MM:SS[.frac](Z|±HH:MM)`) as a moment in UTC; none when the
// text is not one. Digits of the fraction past microseconds are dropped.
std::optional<DateTime> parse_rfc3339(std::string_view text);

enum class DateVerdict {
  Take,           // no date to record
  TakeAndRecord,  // the manifest's date becomes the record
  Older,          // older than the record, or undated while a record exists
};

// Judges a verified manifest's date against the record (its trimmed text, none when there is none or it
// cannot be read). A date that is not a date, or lies beyond now and the margin, is refused before
// anything is recorded. A record of that kind counts as none, so one bad record cannot close the channel.
UpdateResult<DateVerdict> judge_manifest_date(const std::optional<std::string>& pub_date,
                                              const std::optional<std::string>& record,
                                              std::chrono::system_clock::time_point now);

}  // namespace durira::update
