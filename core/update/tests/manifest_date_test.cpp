/*
 * Checks the date parser and the verdict on a manifest's date with two tables of cases. The first
 * compares parsed texts with moments built from calendar values, so the parser is not measured
 * against itself. The second uses a fixed clock, which keeps its results the same on whatever day
 * it runs.
 */
#include "core/update/manifest_date.h"

#include <gtest/gtest.h>

#include <variant>

namespace durira::update {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;

// For a text that does not parse, the expectation fails and the epoch is returned, so the
// remaining cases still run.
DateTime at(const char* text) {
  auto date = parse_rfc3339(text);
  EXPECT_TRUE(date) << text;
  return date.value_or(DateTime{});
}

TEST(ParseRfc3339, GivesTheMomentInUtc) {
  const DateTime noon =
      sys_days(std::chrono::year_month_day{std::chrono::year(2026), std::chrono::June, std::chrono::day(1)}) + 12h;
  struct Case {
    const char* text;
    DateTime moment;
  };
  // The offset cases reach noon UTC from either side: 21:00 less 9 hours, 06:30 plus 5:30, and
  // midnight of the next day less 12 hours. The seventh fraction digit is dropped, not rounded.
  const Case cases[] = {
      {"2026-06-01T12:00:00Z", noon},
      {"2026-06-01t12:00:00z", noon},
      {"2026-06-01 21:00:00+09:00", noon},
      {"2026-06-01T06:30:00-05:30", noon},
      {"2026-06-02T00:00:00+12:00", noon},
      {"2026-06-01T12:00:00.5Z", noon + 500ms},
      {"2026-06-01T12:00:00.1234567Z", noon + 123456us},
      {"9999-12-31T23:59:59Z", sys_days(std::chrono::year(9999) / 12 / 31) + 86399s},
      {"2026-06-01T11:59:60Z", noon},  // a leap second
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.text), c.moment) << c.text;
}

TEST(JudgeManifestDate, ComparesMomentsAndRefusesBadDatesBeforeRecording) {
  // The cast goes to the clock's own duration, which the function's parameter takes.
  const auto now = std::chrono::time_point_cast<std::chrono::system_clock::duration>(at("2026-12-18T00:00:00Z"));
  using Verdict = DateVerdict;
  const std::optional<std::string> none;
  struct Case {
    std::optional<std::string> date, record;
    std::variant<Verdict, std::string> result;  // the verdict, or the refusal's cause
  };
  // With this clock the latest date taken is 2026-12-19T00:00:00Z, so 23:00 on the 18th passes and
  // one second after that midnight is refused. Offsets count: 08:00+09:00 on 1 June is 23:00 UTC
  // on 31 May, an hour before its record.
  const Case cases[] = {
      {"2026-06-01T00:00:00Z", none, Verdict::TakeAndRecord},
      {none, none, Verdict::Take},
      {"2026-06-01T00:00:00Z", "2026-06-01T00:00:00Z", Verdict::TakeAndRecord},
      {"2026-05-31T23:59:59Z", "2026-06-01T00:00:00Z", Verdict::Older},
      {none, "2026-06-01T00:00:00Z", Verdict::Older},
      // Sorted as text, the first would come after its record; in time it comes before.
      {"2026-06-01T08:00:00+09:00", "2026-06-01T00:00:00Z", Verdict::Older},
      {"2026-06-01T00:00:00Z", "2026-06-01T08:00:00+09:00", Verdict::TakeAndRecord},
      {"2026-06-01T09:00:00.5+09:00", "2026-06-01T00:00:00.25Z", Verdict::TakeAndRecord},
      // Within the margin past the clock, then beyond it.
      {"2026-12-18T23:00:00Z", none, Verdict::TakeAndRecord},
      {"2999-01-01T00:00:00Z", none, std::string("its date 2999-01-01T00:00:00Z lies in the future")},
      {"2026-12-19T00:00:01Z", "2026-01-01T00:00:00Z", std::string("its date 2026-12-19T00:00:01Z lies in the future")},
      {"yesterday", none, std::string("its date yesterday is not an RFC 3339 date and time")},
      {"2026-06-01", "2026-01-01T00:00:00Z", std::string("its date 2026-06-01 is not an RFC 3339 date and time")},
      // A record that is no date, or one from the future an earlier version kept, closes nothing.
      {"2026-06-01T00:00:00Z", "2999-01-01T00:00:00Z", Verdict::TakeAndRecord},
      {none, "2999-01-01T00:00:00Z", Verdict::Take},
      {"2026-06-01T00:00:00Z", "not a date", Verdict::TakeAndRecord},
  };
  for (const Case& c : cases) {
    // Names the case by its two inputs, so a failure in the loop can be told apart.
    const std::string name = c.date.value_or("(none)") + " against " + c.record.value_or("(none)");
    auto judged = judge_manifest_date(c.date, c.record, now);
    // The alternative held by the variant decides which outcome is expected: a verdict, or a
    // refusal with that cause.
    if (auto* verdict = std::get_if<Verdict>(&c.result)) {
      ASSERT_TRUE(judged) << name << ": " << judged.error().text();
      EXPECT_EQ(*judged, *verdict) << name;
    } else {
      ASSERT_FALSE(judged) << name;
      EXPECT_EQ(judged.error().kind, UpdateError::Kind::Unreadable) << name;
      // The table holds only the cause, and text() wraps it in the full message, so both are
      // checked here.
      EXPECT_EQ(judged.error().text(),
                "the update manifest could not be read (" + std::get<std::string>(c.result) + ")")
          << name;
    }
  }
}

}  // namespace
}  // namespace durira::update
