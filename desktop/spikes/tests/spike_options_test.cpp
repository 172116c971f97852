/*
 * Pins how the command line is read, which has three outcomes: a sentence saying what is wrong, an
 * empty value for the ordinary editor, or filled harness options. The tests feed argument lists to
 * read_harness_options and number texts to positive_seconds, and compare messages word for word.
 */
#include "desktop/spikes/spike_options.h"

#include <gtest/gtest.h>

namespace durira::spikes {
namespace {

using Args = std::vector<std::string>;

// "(accepted)" covers both editor and harness mode, so a bad case that slips through shows up as a
// mismatch.
std::string error_of(const Args& args) {
  auto read = read_harness_options(args);
  return read ? "(accepted)" : read.error();
}

TEST(SpikeOptions, BadOptionsStopWithTheirSentence) {
  struct Case {
    Args args;
    std::string message;
  };
  // The number must fill the whole argument, so " 2" and "2s" fail. 1e300 is finite but too large
  // for a count of milliseconds. "01" fails because the spike is compared as text, and a warmup of
  // 20 fails because it equals the default preview.
  const Case cases[] = {
      {{"--clip"}, "--clip needs a value"},
      {{"--spike", "1", "--clip", "c.mp4", "--out"}, "--out needs a value"},
      {{"--preview-seconds", "0"}, "--preview-seconds takes a positive number of seconds"},
      {{"--preview-seconds", "-5"}, "--preview-seconds takes a positive number of seconds"},
      {{"--preview-seconds", "abc"}, "--preview-seconds takes a positive number of seconds"},
      {{"--preview-seconds", "inf"}, "--preview-seconds takes a positive number of seconds"},
      {{"--preview-seconds", "NaN"}, "--preview-seconds takes a positive number of seconds"},
      {{"--warmup-seconds", " 2"}, "--warmup-seconds takes a positive number of seconds"},
      {{"--export-seconds", "2s"}, "--export-seconds takes a positive number of seconds"},
      {{"--timeout-seconds", "1e300"}, "--timeout-seconds takes a positive number of seconds"},
      {{"--spike", "2"}, "--spike 2: the app runs Spike 1; Spikes 2 and 4 have their own harnesses"},
      {{"--spike", "01", "--clip", "c", "--out", "o"},
       "--spike 01: the app runs Spike 1; Spikes 2 and 4 have their own harnesses"},
      {{"--spike", "1"}, "--spike 1 needs --clip, the test clip (docs/spikes/spike-1.md)"},
      {{"--spike", "1", "--clip", "c.mp4"}, "--spike 1 needs --out, where the JSON goes"},
      {{"--spike", "1", "--clip", "c", "--out", "o.json", "--warmup-seconds", "20"},
       "--warmup-seconds must be shorter than --preview-seconds"},
      // The seconds are checked while reading, before the --spike checks.
      {{"--spike", "3", "--export-seconds", "0"}, "--export-seconds takes a positive number of seconds"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.args), c.message);
}

TEST(SpikeOptions, EditorModeWithoutSpike) {
  // Without --spike, the clip and output are not required and unknown arguments are passed over,
  // but seconds must still be valid.
  for (const Args& args : {Args{}, Args{"--clip", "c.mp4", "--out", "o.json"}, Args{"file.mp4", "-x", "--unknown"},
                           Args{"--preview-seconds", "1e1"}}) {
    auto read = read_harness_options(args);
    ASSERT_TRUE(read) << read.error();
    // The read succeeded, yet the optional inside is empty: no harness was asked for.
    EXPECT_FALSE(*read);
  }
}

TEST(SpikeOptions, HarnessValues) {
  // The first "--out" is the clip's value, so the second one is the option. Of two labels the last
  // wins.
  auto read = read_harness_options({"--spike", "1", "--clip", "--out", "--out", "r.json", "--preview-seconds", "1e1",
                                    "--label", "a", "--label", "b", "--timeout-seconds", "0.5"});
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(*read);
  const SpikeOptions& options = **read;
  EXPECT_EQ(options.clip, "--out");  // an option takes the next argument whatever it looks like
  EXPECT_EQ(options.out, "r.json");
  EXPECT_EQ(options.label, "b");
  EXPECT_DOUBLE_EQ(options.preview_seconds, 10);
  EXPECT_DOUBLE_EQ(options.warmup_seconds, 2);
  EXPECT_DOUBLE_EQ(options.export_seconds, 30);
  EXPECT_EQ(options.timeout.count(), 500);
  // Without --timeout-seconds the limit is 15 minutes.
  EXPECT_EQ((**read_harness_options({"--spike", "1", "--clip", "c", "--out", "o"})).timeout.count(), 900'000);
}

TEST(SpikeOptions, PositiveSeconds) {
  EXPECT_DOUBLE_EQ(*positive_seconds("--x", "0.25"), 0.25);
  EXPECT_DOUBLE_EQ(*positive_seconds("--x", "+3"), 3);
  // Only one sign is accepted, so skipping the plus must not let a minus through.
  EXPECT_FALSE(positive_seconds("--x", "+-3"));
  EXPECT_FALSE(positive_seconds("--x", ""));
  // Too small for a double, so it can't count as positive.
  EXPECT_EQ(positive_seconds("--x", "1e-400").error(), "--x takes a positive number of seconds");
}

}  // namespace
}  // namespace durira::spikes
