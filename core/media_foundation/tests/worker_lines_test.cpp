/*
 * Pins down the text form of worker lines from both sides: how numbers are spelled, the exact
 * bytes written for each variant, and what the reader takes or refuses. The writing tests compare
 * whole strings, so field order and spacing count as part of the format. The round-trip test then
 * feeds written lines to the reader, and the last test gives the reader hand-written lines that
 * the writer would not produce. The tests share no state.
 */
#include "core/media_foundation/worker_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace durira::media {
namespace {

// The values sit on both sides of the changes in notation: 0.00001 is still written out while
// 0.000001 becomes 1e-6, and 1e15 is written out while 1e16 takes an exponent. 0.1 + 0.2 needs all
// 17 digits to read back the same.
TEST(WorkerLines, NumbersInShortestForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {0.0, "0.0"},
      {0.25, "0.25"},
      {12.5, "12.5"},
      {1e-7, "1e-7"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {2.0263333, "2.0263333"},
      {1e16, "1e16"},
      {1e15, "1000000000000000.0"},
      {1.5e300, "1.5e300"},
      {-3.0, "-3.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {29.97002997002997, "29.97002997002997"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_number(c.value), c.text) << c.text;
}

// NaN progress and absent probe parts are written as null rather than left out, so a line keeps
// the same keys whatever its values.
TEST(WorkerLines, WritesEachVariantAsOneCompactLine) {
  EXPECT_EQ(worker_line_json(ProgressLine{1}), R"({"progress":1.0})");
  EXPECT_EQ(worker_line_json(ProgressLine{0}), R"({"progress":0.0})");
  EXPECT_EQ(worker_line_json(ProgressLine{std::nan("")}), R"({"progress":null})");
  EXPECT_EQ(worker_line_json(NativeProbe{}), R"({"probe":{"durationSeconds":null,"video":null,"audio":null}})");
  NativeProbe probe{12.5, NativeVideo{"HEVC (H.265)", 1920, 1080, 30000.0 / 1001, true, false},
                    NativeAudio{"Dolby AC-3", 6, 48000, true}};
  EXPECT_EQ(worker_line_json(probe),
            R"x({"probe":{"durationSeconds":12.5,"video":{"codec":"HEVC (H.265)","width":1920,)x"
            R"("height":1080,"fps":29.97002997002997,"interlaced":true,"decodable":false},)"
            R"("audio":{"codec":"Dolby AC-3","channels":6,"sampleRate":48000,"decodable":true}}})");
  EXPECT_EQ(
      worker_line_json((Converted{0, 0, 1.5, 0, 1.5, false})),
      R"({"done":{"width":0,"height":0,"durationSeconds":1.5,"videoFrames":0,"audioSeconds":1.5,"hardware":false}})");
  EXPECT_EQ(worker_line_json(FailedLine{"a \"quoted\"\nline\\ \x01 \xC3\xA9"}),
            "{\"failed\":\"a \\\"quoted\\\"\\nline\\\\ \\u0001 \xC3\xA9\"}");
}

// The records leave out different optional parts, so null has to come back as an empty optional.
// NaN is left out since it is written as null, which a progress line does not read back.
TEST(WorkerLines, ReadsBackWhatItWrites) {
  std::vector<MediaWorkerLine> lines = {
      ProgressLine{0.37},
      NativeProbe{std::nullopt, std::nullopt, NativeAudio{"MP3", 2, 44100, true}},
      NativeProbe{3.0, NativeVideo{"VP9", 640, 360, std::nullopt, false, true}, std::nullopt},
      Converted{1920, 1080, 10.04, 301, 10.0, false},
      FailedLine{"the system could not read this file to its end (End of file)\t\"x\""},
  };
  for (const auto& line : lines) {
    auto back = read_worker_line(worker_line_json(line));
    // Stops the test here on an unreadable line, because the next check dereferences the result.
    ASSERT_TRUE(back) << worker_line_json(line);
    EXPECT_EQ(*back, line) << worker_line_json(line);
  }
}

// Each refused line breaks one rule, such as a missing or repeated key, a wrong type, a number out
// of range or an array of the wrong length. Unknown keys inside a record are allowed, but a second
// key beside the variant's name is not.
TEST(WorkerLines, ReadingRules) {
  struct Case {
    const char* line;
    bool readable;
  } cases[] = {
      {R"(  {"progress":0.5} )", true},
      {"{\"progress\":1}\r\n", true},
      {R"({"progress":0.5} x)", false},
      {R"("progress")", false},
      {R"({})", false},
      {R"({"finished":1})", false},
      {R"({"progress":null})", false},
      {R"({"progress":"0.5"})", false},
      {R"({"progress":0.5,"done":{"width":1,"height":1,"durationSeconds":1,"videoFrames":1,"audioSeconds":0,"hardware":false}})",
       false},
      {R"({"progress":0.5,"progress":0.6})", false},
      {R"({"failed":"why"})", true},
      {R"({"failed":3})", false},
      {R"({"probe":{"video":null,"audio":null}})", true},
      {R"({"probe":{"audio":null,"durationSeconds":2,"extra":[1,2]}})", true},
      {R"({"probe":[null,null,null]})", true},
      {R"({"probe":[null,null]})", false},
      {R"({"probe":{"durationSeconds":1,"durationSeconds":2}})", false},
      {R"({"probe":{"video":{"codec":"AV1","width":2,"height":2,"interlaced":false,"decodable":true}}})", true},
      {R"({"probe":{"video":{"codec":"AV1","width":2,"height":2,"fps":null,"interlaced":false}}})", false},
      {R"({"probe":{"video":{"codec":"AV1","width":-2,"height":2,"interlaced":false,"decodable":true}}})", false},
      {R"({"probe":{"video":{"codec":"AV1","width":2.5,"height":2,"interlaced":false,"decodable":true}}})", false},
      {R"({"probe":{"video":{"codec":"AV1","width":4294967296,"height":2,"interlaced":false,"decodable":true}}})",
       false},
      {R"({"probe":{"audio":{"codec":"AAC","channels":2,"sampleRate":48000,"decodable":1}}})", false},
      {R"({"done":[4,2,1.0,18446744073709551615,0,true]})", true},
      {R"({"done":{"width":4,"height":2,"durationSeconds":1,"videoFrames":1,"audioSeconds":0}})", false},
      {R"({"done":{"width":4,"height":2,"durationSeconds":null,"videoFrames":1,"audioSeconds":0,"hardware":false}})",
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_worker_line(c.line).has_value(), c.readable) << c.line;
  // A probe with its duration left out equals a default one, so absent and null mean the same.
  auto empty = read_worker_line(R"({"probe":{"video":null,"audio":null}})");
  EXPECT_EQ(std::get<NativeProbe>(*empty), NativeProbe{});
}

}  // namespace
}  // namespace durira::media
