#include "desktop/logging/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace durira::logging {
namespace {

TEST(MaskLogText, PathsAndMediaAreLabelled) {
  struct Case {
    const char* given;
    const char* logged;
  };
  const Case cases[] = {
      {"opening C:\\Videos\\My Trip.mp4: access denied", "opening [path]: access denied"},
      {"saved to D:/Work/a b then closed", "saved to [path]"},
      {"(media/trip.mp4).", "([media])."},
      {"(media/trip.mp4), done", "([media]"},
      {"MEDIA/clip.mov.", "[media]."},
      {"x=file:///C:/x", "x=[path]"},
      {"abcC:/x", "abcC:/x"},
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
  for (const Case& c : cases) EXPECT_EQ(mask_log_text(c.given), c.logged) << c.given;
}

TEST(MaskLogText, KeyLikeTokensAreMasked) {
  const std::string run24 = "abcdefghijklmnopqrstuvw1";  // 24 letters and digits
  struct Case {
    std::string given;
    std::string logged;
  };
  const Case cases[] = {
      {"key " + run24, "key [masked]"},
      {"key " + run24.substr(1), "key " + run24.substr(1)},
      {std::string(40, 'a'), std::string(40, 'a')},
      {std::string(30, '7'), std::string(30, '7')},
      {std::string(19, 'a') + "1." + std::string(19, 'b') + "2", std::string(19, 'a') + "1." + std::string(19, 'b') + "2"},
      {"(" + run24 + "), next", "([masked]), next"},
      {"sk-proj_" + run24 + "x", "[masked]"},
      {"token=" + run24, "[masked]"},
      {"two  spaces " + run24 + " ", "two  spaces [masked] "},
      {"C:\\keys\\" + run24, "[path]"},
  };
  for (const Case& c : cases) EXPECT_EQ(mask_log_text(c.given), c.logged) << c.given;
}

TEST(OneLine, CutsToCharactersAndFlattensBreaks) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += std::string(98, 'x') + "\r\n";
  std::string line = one_line(text, 2000);
  EXPECT_EQ(line.size(), 2000u);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.substr(98, 2), "  ");
  // Characters, not bytes: three two-byte characters cut at two.
  EXPECT_EQ(one_line("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(one_line("a\tb\nc", 10), "a\tb c");
}

TEST(UtcTimestamp, FormatsUtcWithMilliseconds) {
  using namespace std::chrono;
  struct Case {
    system_clock::time_point at;
    const char* text;
  };
  const Case cases[] = {
      {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
      {system_clock::time_point{seconds{1772356502} + milliseconds{47} + microseconds{999}}, "2026-03-01T09:15:02.047Z"},
      {system_clock::time_point{seconds{951782400}}, "2000-02-29T00:00:00.000Z"},
      {system_clock::time_point{seconds{-5}}, "1970-01-01T00:00:00.000Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_utc_timestamp(c.at), c.text);
}

}  // namespace
}  // namespace durira::logging
