/*
 * Pins down how the logging helpers rewrite text before it is stored: paths and key-like tokens
 * are masked, messages are cut to one line and times are formatted. Most tests walk a table of
 * input and expected output. The shared table `kPathForms` is used twice, once against the mask
 * directly and once through a real log file and a diagnostics report, where `names_a_path`
 * searches the result for leftovers. The log file part runs in a child process and is read back by
 * the parent.
 */
#include "desktop/logging/log_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/diagnostics/report.h"
#include "desktop/diagnostics/system_facts.h"
#include "desktop/logging/log.h"

namespace durira::logging {
namespace {

// Covers the two labels: absolute and home paths become `[path]`, relative `media/` paths become
// `[media]`, with either slash and in either case.
TEST(MaskLogText, PathsAndMediaAreLabelled) {
  struct Case {
    const char* given;
    const char* logged;
  };
  // A path may contain spaces, so masking runs on to the end of the text unless a colon and a
  // space stop it: "D:/Work/a b then closed" is swallowed whole, while ": access denied" survives.
  // Closing punctuation is given back only where it ends the swallowed stretch:
  // "(media/trip.mp4)." keeps ")." but in "(media/trip.mp4), done" the stretch ends in "done", so
  // the bracket goes too.
  const Case cases[] = {
      {"opening C:\\Videos\\My Trip.mp4: access denied", "opening [path]: access denied"},
      {"saved to D:/Work/a b then closed", "saved to [path]"},
      {"(media/trip.mp4).", "([media])."},
      {"(media/trip.mp4), done", "([media]"},
      {"MEDIA/clip.mov.", "[media]."},
      {"x=file:///C:/x", "x=[path]"},
      {"abcC:/x", "abcC:[path]"},
      {"tab\tC:\\x", "tab\t[path]"},
      {"(C:\\x)", "([path])"},
      {"\\\\server\\share\\f.mp4", "[path]"},
      {"\\\\?\\C:\\very\\long", "[path]"},
      {"\\\\?\\UNC\\server\\x", "[path]"},
      {"media\\a.png", "[media]"},
      // POSIX paths
      {"could not open /home/ann/My Trip.mp4: no such file", "could not open [path]: no such file"},
      {"wrote ~/Videos/out.mp4.", "wrote [path]."},
      {"x=/tmp/a", "x=[path]"},
      {"and/or stays", "and/or stays"},
      {"see http://127.0.0.1:4000/ipc", "see http://127.0.0.1:4000/ipc"},
      {"a / b", "a / b"},
      {"\xC2\xA0/etc/passwd", "\xC2\xA0[path]"},
      {"no path here", "no path here"},
  };
  // The input is streamed into the failure message because the loop would otherwise not show which
  // row failed.
  for (const Case& c : cases) EXPECT_EQ(mask_log_text(c.given), c.logged) << c.given;
}

// The forms in which a path appears in messages and page texts. None of them may reach the log.
struct PathForm {
  // Raw message text; the log file and report test feeds it in as well, so a new row is covered
  // there too.
  const char* given;
  // The exact result wanted, equal to `given` in the rows that hold no path.
  const char* logged;
};
// A row with new folder or file names also needs a telltale piece of them in `names_a_path`, or
// the file and report checks cannot notice a leak of it.
const PathForm kPathForms[] = {
    // glued to what stands before it
    {"error:/home/ann/Videos/trip.mp4", "error:[path]"},
    {"error:~/Videos/trip.mp4", "error:[path]"},
    {"\u201C/home/ann/trip.mp4\u201D was moved", "\u201C[path]"},
    {"\u2018/home/ann/trip.mp4\u2019", "\u2018[path]\u2019"},
    {"\u00AB/home/ann/trip.mp4\u00BB", "\u00AB[path]\u00BB"},
    {"\u2039~/trip.mp4\u203A", "\u2039[path]\u203A"},
    {"moved \u2192/home/ann/trip.mp4", "moved \u2192[path]"},
    {"moved \u21D2/home/ann/trip.mp4", "moved \u21D2[path]"},
    {"moved ->/home/ann/trip.mp4", "moved ->[path]"},
    {"ann@/home/ann/trip.mp4", "ann@[path]"},
    {"a|/home/ann/trip.mp4", "a|[path]"},
    {"!/home/ann/trip.mp4", "![path]"},
    {"#/home/ann/trip.mp4", "#[path]"},
    {"a&/home/ann/trip.mp4", "a&[path]"},
    {"a+/home/ann/trip.mp4", "a+[path]"},
    {"a>/home/ann/trip.mp4", "a>[path]"},
    {"[1]/home/ann/trip.mp4", "[1][path]"},
    {"..\u00A0/home/ann/trip.mp4", "..\u00A0[path]"},
    // percent-encoded
    {"path=%2Fhome%2Fann%2Ftrip.mp4", "path=[path]"},
    {"%2fhome%2fann%2ftrip.mp4 failed", "[path]"},
    {"~%2FVideos%2Ftrip.mp4", "[path]"},
    // characters Windows forbids in names and Linux allows
    {"could not open /home/ann/What?/My film/project.json", "could not open [path]"},
    {"could not open /home/ann/a|b/My film.mp4: gone", "could not open [path]: gone"},
    {"could not open /home/ann/a*b/c.mp4", "could not open [path]"},
    {"could not open /home/ann/say \"hi\"/c.mp4", "could not open [path]"},
    {"could not open /home/ann/a:b/c.mp4: gone", "could not open [path]: gone"},
    {"could not open /home/ann/<b>/c.mp4", "could not open [path]"},
    {"could not open \"/home/ann/trip.mp4\": gone", "could not open \"[path]\": gone"},
    // still no paths
    {"and/or stays", "and/or stays"},
    {"Debian GNU/Linux 12", "Debian GNU/Linux 12"},
    {"see http://127.0.0.1:4000/ipc", "see http://127.0.0.1:4000/ipc"},
    {"1/2 done, 50%", "1/2 done, 50%"},
    {"a / b", "a / b"},
};

// Compares whole strings, so it catches masking too much as well as too little; the fragment
// search further down catches only too little.
TEST(MaskLogText, PathsInEveryFormAreMasked) {
  for (const PathForm& form : kPathForms) EXPECT_EQ(mask_log_text(form.given), form.logged) << form.given;
}

// Any fragment of the paths above.
bool names_a_path(const std::string& text) {
  // The slash in "ann/" matters: the row "ann@/home/ann/trip.mp4" rightly leaves "ann@" in the
  // log. Both spellings of the encoded slash are listed because `find` is case-sensitive.
  for (const char* fragment : {"/home", "home/", "ann/", "trip.", "What", "film", "Videos", "%2F", "%2f", "c.mp4"})
    if (text.find(fragment) != std::string::npos) return true;
  return false;
}

// Checks the whole route instead of the mask alone, so a writer that skipped masking would fail
// here even with `mask_log_text` correct.
TEST(MaskLogText, NoPathReachesTheLogFileOrTheDiagnosticsReport) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("durira-log-forms-" + std::to_string(::getpid()));
  // Process ids are reused, so a folder left by an earlier run could otherwise add its lines to
  // this one.
  std::filesystem::remove_all(folder);
  // Logging is process-wide, so the lines are written by a child process.
  EXPECT_EXIT(
      {
        start_logging(folder, "started");
        for (const PathForm& form : kPathForms) write(Level::Warn, form.given);
        page_log("error", "could not open /home/ann/What?/My film/project.json");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The child has exited by now, so the file is complete when the parent reads it.
  std::ifstream in(folder / "durira.log", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  // Without this, an empty or missing file would pass the leak check below. The table has 33 rows,
  // so the file must exceed 660 bytes.
  EXPECT_GT(file.size(), std::size(kPathForms) * 20);
  EXPECT_FALSE(names_a_path(file)) << file;

  // The report masks what it copies once more; here it is given the forms unmasked.
  std::vector<std::string> lines;
  for (const PathForm& form : kPathForms) lines.emplace_back(form.given);
  diagnostics::AppFacts facts;
  // The system facts carry paths too, which shows that the report masks these fields and not just
  // the copied log lines.
  facts.system.os = "Linux at /home/ann/What?/os";
  facts.system.cpu = "cpu error:/home/ann/Videos/trip.mp4";
  const std::string report = diagnostics::diagnostics_report(facts, {}, lines, "S");
  EXPECT_FALSE(names_a_path(report)) << report;
}

// A token is masked from 24 characters on, and only if it mixes letters and digits.
TEST(MaskLogText, KeyLikeTokensAreMasked) {
  const std::string run24 = "abcdefghijklmnopqrstuvw1";  // 24 letters and digits
  struct Case {
    std::string given;
    std::string logged;
  };
  // The second row drops one character and stays as it is at 23. Forty letters or thirty digits
  // alone also stay, and a dot splits a run: 20 characters on each side of it do not add up to 40.
  // A prefix such as "token=" is masked along with the run, surrounding brackets and spaces are
  // kept, and a key inside a path disappears under `[path]`.
  const Case cases[] = {
      {"key " + run24, "key [masked]"},
      {"key " + run24.substr(1), "key " + run24.substr(1)},
      {std::string(40, 'a'), std::string(40, 'a')},
      {std::string(30, '7'), std::string(30, '7')},
      {std::string(19, 'a') + "1." + std::string(19, 'b') + "2",
       std::string(19, 'a') + "1." + std::string(19, 'b') + "2"},
      {"(" + run24 + "), next", "([masked]), next"},
      {"sk-proj_" + run24 + "x", "[masked]"},
      {"token=" + run24, "[masked]"},
      {"two  spaces " + run24 + " ", "two  spaces [masked] "},
      {"C:\\keys\\" + run24, "[path]"},
  };
  for (const Case& c : cases) EXPECT_EQ(mask_log_text(c.given), c.logged) << c.given;
}

// The limit counts characters, and each break character turns into one space, so "\r\n" gives two.
TEST(OneLine, CutsToCharactersAndFlattensBreaks) {
  std::string text;
  // Builds 25 pieces of 100 characters, 2500 in all, so the cut at 2000 really happens.
  for (int i = 0; i < 25; ++i) text += std::string(98, 'x') + "\r\n";
  std::string line = one_line(text, 2000);
  EXPECT_EQ(line.size(), 2000u);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // Positions 98 and 99 held the first "\r\n".
  EXPECT_EQ(line.substr(98, 2), "  ");
  // Characters, not bytes: three two-byte characters cut at two.
  EXPECT_EQ(one_line("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
  // A tab is not a line break and stays.
  EXPECT_EQ(one_line("a\tb\nc", 10), "a\tb c");
}

// Fixes the format to three decimals and a trailing Z, whatever the time zone of the machine.
TEST(UtcTimestamp, FormatsUtcWithMilliseconds) {
  using namespace std::chrono;
  struct Case {
    system_clock::time_point at;
    const char* text;
  };
  // Fractions are cut, not rounded: 47 ms and 999 µs print as .047. The leap day of 2000 checks
  // the 400-year rule, and a time before 1970 is held at the epoch.
  const Case cases[] = {
      {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
      {system_clock::time_point{seconds{1772356502} + milliseconds{47} + microseconds{999}},
       "2026-03-01T09:15:02.047Z"},
      {system_clock::time_point{seconds{951782400}}, "2000-02-29T00:00:00.000Z"},
      {system_clock::time_point{seconds{-5}}, "1970-01-01T00:00:00.000Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_utc_timestamp(c.at), c.text);
}

}  // namespace
}  // namespace durira::logging
