/*
 * Drives the harness's commands against real files in scratch folders and checks their answers,
 * the phase records, the log and the JSON report. A Harness opens one state over a small clip, and
 * its run() takes a call through SpikeCommands' route lookup and invoke, then hands back the
 * captured answer. Posted tasks run inline and exit requests land in a vector, so a test can look
 * at the effects as soon as a command returns. Only the watchdog test starts SpikeThreads and
 * depends on real time.
 */
#include "desktop/spikes/spike_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/spikes/spike_files.h"
#include "desktop/spikes/spike_report.h"
#include "desktop/spikes/spike_threads.h"

namespace durira::spikes {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Wipes the folder before making it again, so files of an earlier run can't decide a test. Two
// calls with one name share a folder, and the second removes what the first put there:
// scratch("reads") is /tmp/spike-reads when DURIRA_TEST_TMP is unset.
fs::path scratch(const std::string& name) {
  const char* root = std::getenv("DURIRA_TEST_TMP");
  fs::path folder = fs::path(root ? root : "/tmp") / ("spike-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A file that can't be opened gives an empty string, not an error, so a wrong path shows up in the
// caller's assertion on the text.
std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A harness state over a 100-byte clip in its own folder, whose exit requests are recorded.
struct Harness {
  fs::path folder;
  std::unique_ptr<SpikeState> state;
  std::vector<int> exits;

  explicit Harness(const std::string& name) : folder(scratch(name)) {
    // The temporary stream closes at the end of this statement, so the 100 bytes are on disk
    // before the state is opened.
    std::ofstream(folder / "clip.mp4", std::ios::binary) << std::string(100, 'c');
    SpikeOptions options;
    options.clip = (folder / "clip.mp4").string();
    // The results folder is not made here; opening the state has to create it.
    options.out = (folder / "results" / "run1.json").string();
    options.label = "test";
    auto opened = open_spike_state(options);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error());
    state = std::move(*opened);
    // Stands in for ending the process. The callback holds `this`, so a Harness must not be moved
    // or copied while its state lives.
    state->request_exit = [this](int code) { exits.push_back(code); };
  }

  // Runs one command and answers {kind, body}.
  ipc::Answer run(const std::string& name, json args, std::string body = {}, std::vector<ipc::Header> headers = {},
                  ipc::BodyKind kind = ipc::BodyKind::Json) {
    ipc::Answer answer;
    // The runner calls each task on the spot. A runner that queued them would let run() return
    // before the answer is in, and the callback would write to a local that is gone.
    SpikeCommands commands(*state, [](std::function<void()> task) { task(); });
    const auto route = commands.route(name);
    EXPECT_TRUE(route) << name;
    commands.invoke(*route, ipc::Call(name, kind, std::move(args), std::move(body), std::move(headers), nullptr,
                                      [&](ipc::Answer a) { answer = std::move(a); }));
    return answer;
  }
  // A rejection's body is a JSON string, so parsing takes off the quotes; tests that compare the
  // body directly have to include them.
  std::string rejection(const std::string& name, json args) {
    const ipc::Answer answer = run(name, std::move(args));
    EXPECT_EQ(answer.kind, ipc::Answer::Kind::Rejection) << answer.body;
    return json::parse(answer.body).get<std::string>();
  }
  // The bytes fill the whole body, so the position has to travel in a header.
  ipc::Answer write(std::vector<ipc::Header> headers, std::string bytes) {
    return run("spike_write", json::object(), std::move(bytes), std::move(headers), ipc::BodyKind::Raw);
  }
  json report() { return json::parse(read_text(folder / "results" / "run1.json")); }
};

TEST(SpikeCommands, StartMakesTheFilesBesideTheReport) {
  EXPECT_EQ(export_path_of("results/run1.json"), "results/run1.mp4");
  EXPECT_EQ(log_path_of("results/run1.json"), "results/run1.log");
  // Without an extension to replace, .mp4 is appended.
  EXPECT_EQ(export_path_of("results/run1"), "results/run1.mp4");
  Harness harness("files");
  EXPECT_TRUE(fs::is_regular_file(harness.folder / "results" / "run1.mp4"));
  EXPECT_TRUE(fs::is_regular_file(harness.folder / "results" / "run1.log"));
  // Opening reserves the export and the log only; the report appears when a run finishes or times
  // out.
  EXPECT_FALSE(fs::exists(harness.folder / "results" / "run1.json"));

  // A folder where the report's folder should be, and a folder where the log should be.
  const fs::path folder = scratch("files-bad");
  std::ofstream(folder / "clip.mp4") << "c";
  std::ofstream(folder / "taken") << "a file";
  SpikeOptions options;
  options.clip = (folder / "clip.mp4").string();
  options.out = (folder / "taken" / "run.json").string();
  auto refused = open_spike_state(options);
  ASSERT_FALSE(refused);
  // The error names the parent folder, not the report, and 20 is ENOTDIR: a plain file stands
  // where a folder is needed.
  EXPECT_EQ(refused.error(), (folder / "taken").string() + ": Not a directory (os error 20)");
  fs::create_directories(folder / "run.log");
  options.out = (folder / "run.json").string();
  // A log that can't be opened does not stop the run: the state opens with an invalid log file.
  auto without_log = open_spike_state(options);
  ASSERT_TRUE(without_log);
  EXPECT_FALSE((*without_log)->log.valid());
}

TEST(SpikeCommands, ConfigSizeAndReads) {
  Harness harness("reads");
  const ipc::Answer config = harness.run("spike_config", json::object());
  // The whole text is compared, which pins the order of the keys and the decimals of whole
  // numbers, as in 20.0.
  EXPECT_EQ(config.body, "{\"label\":\"test\",\"clip\":\"" + harness.state->options.clip +
                             "\",\"previewSeconds\":20.0,\"warmupSeconds\":2.0,\"exportSeconds\":30.0,"
                             "\"videoCodec\":\"avc\",\"audioCodec\":\"aac\"}");
  EXPECT_EQ(harness.run("spike_size", {{"file", "clip"}}).body, "100");
  EXPECT_EQ(harness.rejection("spike_size", {{"file", "log"}}), "no spike file log");

  struct Case {
    std::uint64_t start, end;
    std::size_t bytes;
  };
  // An end past the clip is cut to its 100 bytes, so 95..200 yields 5. A start at or beyond the
  // end yields empty bytes, not a rejection.
  for (const Case c : {Case{0, 10, 10}, Case{95, 200, 5}, Case{100, 101, 0}, Case{500, 600, 0}}) {
    const ipc::Answer answer = harness.run("spike_read", {{"file", "clip"}, {"start", c.start}, {"end", c.end}});
    EXPECT_EQ(answer.kind, ipc::Answer::Kind::Bytes) << c.start;
    EXPECT_EQ(answer.body, std::string(c.bytes, 'c')) << c.start;
  }
  // The limit is inclusive: from 0, a read of 67108864 bytes passes and one byte more is refused,
  // even though the clip is far smaller than either.
  EXPECT_EQ(harness.run("spike_read", {{"file", "clip"}, {"start", 0}, {"end", kMaxSpikeRead}}).kind,
            ipc::Answer::Kind::Bytes);
  EXPECT_EQ(harness.rejection("spike_read", {{"file", "clip"}, {"start", 0}, {"end", kMaxSpikeRead + 1}}),
            "bad range 0..67108865");
  // An empty or reversed range is refused, unlike a proper range that merely lies past the end.
  EXPECT_EQ(harness.rejection("spike_read", {{"file", "clip"}, {"start", 5}, {"end", 5}}), "bad range 5..5");
  EXPECT_EQ(harness.rejection("spike_read", {{"file", "clip"}, {"start", 9}, {"end", 3}}), "bad range 9..3");
  EXPECT_EQ(harness.rejection("spike_read", {{"file", "log"}, {"start", 0}, {"end", 3}}), "no spike file log");
}

TEST(SpikeCommands, WritesLandAtTheirPositions) {
  Harness harness("writes");
  // The tail goes in first at 4, then the head fills 0 to 3, so an implementation that appended
  // would give "tailhead". A leading plus sign is accepted.
  EXPECT_EQ(harness.write({{"x-position", "+4"}}, "tail").kind, ipc::Answer::Kind::Json);
  EXPECT_EQ(harness.write({{"x-position", "0"}}, "head").kind, ipc::Answer::Kind::Json);
  EXPECT_EQ(harness.run("spike_read", {{"file", "export"}, {"start", 0}, {"end", 100}}).body, "headtail");
  // A minus sign, no digits, trailing text and a number too large for 64 bits get the same
  // sentence as a missing header.
  for (const char* bad : {"-4", "", "1 2", "4x", "99999999999999999999999"}) {
    const ipc::Answer answer = harness.write({{"x-position", bad}}, "x");
    EXPECT_EQ(answer.body, "\"spike_write needs an x-position header\"") << bad;
  }
  EXPECT_EQ(harness.write({}, "x").body, "\"spike_write needs an x-position header\"");
  // The position is valid here, so the kind of the body alone causes the refusal.
  const ipc::Answer json_body = harness.run("spike_write", json::object(), "", {{"x-position", "0"}});
  EXPECT_EQ(json_body.body, "\"spike_write takes raw bytes\"");
}

TEST(SpikeCommands, PhasesAndLogLines) {
  // The seconds are rounded to two decimals and right-aligned in eight characters: 1.25 gets four
  // spaces, while 12345.68 fills the field.
  EXPECT_EQ(spike_line(1.25, "phase ready"), "[    1.25 s] phase ready");
  EXPECT_EQ(spike_line(12345.678, "x"), "[12345.68 s] x");
  EXPECT_EQ(shortest(20), "20");
  EXPECT_EQ(shortest(2.5), "2.5");

  Harness harness("phases");
  harness.run("spike_phase", {{"name", "ready"}});
  harness.run("spike_log", {{"line", "hello"}});
  {
    std::lock_guard hold(harness.state->lock);
    // The state begins in a phase of its own, "startup", so one spike_phase makes two entries.
    // Starting "ready" also closes "startup", which gives it its seconds.
    ASSERT_EQ(harness.state->phases.size(), 2u);
    EXPECT_EQ(harness.state->phases[0].name, "startup");
    EXPECT_GT(harness.state->phases[0].seconds, 0);
    EXPECT_EQ(harness.state->phases[1].name, "ready");
    // The phase's own sample: at least this process, a phase shorter than the interval included.
    EXPECT_GE(harness.state->phases[1].samples, 1u);
    EXPECT_GE(harness.state->phases[1].most_processes, 1u);
    EXPECT_GT(harness.state->phases[1].peak_working_set_bytes, 0u);
  }
  // The harness is still open, so the lines must reach the file as they are logged, not when the
  // log closes.
  const std::string log = read_text(harness.folder / "results" / "run1.log");
  EXPECT_NE(log.find(" s] phase ready\n"), std::string::npos);
  EXPECT_NE(log.find(" s] hello\n"), std::string::npos);
  EXPECT_EQ(log.find("[spike 1]"), std::string::npos);
}

TEST(SpikeCommands, FinishWritesTheSortedReportAndAsksForTheExit) {
  struct Case {
    json result;
    bool ok;
  };
  // Only a JSON true under "ok" is a success; the string "true", a missing key and a bare number
  // each end with exit code 1. The first case also carries a label of its own, which the harness's
  // "test" must replace.
  const Case cases[] = {
      {{{"spike", 1}, {"ok", true}, {"checks", json::array()}, {"budgets", json::array()}, {"label", "page's"}}, true},
      {{{"spike", 1}, {"ok", "true"}}, false},
      {{{"spike", 1}}, false},
      {7, false},
  };
  for (const Case& c : cases) {
    Harness harness("finish");
    const ipc::Answer answer = harness.run("spike_finish", {{"result", c.result}});
    // The command resolves for a failed run too; the failure is told by the exit code and the
    // report's "ok".
    EXPECT_EQ(answer.body, "null") << c.result;
    EXPECT_EQ(harness.exits, std::vector<int>{c.ok ? 0 : 1}) << c.result;
    const std::string text = read_text(harness.folder / "results" / "run1.json");
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("\n  \"harness\": \"durira-desktop 0.1.1 --spike 1\",\n"), std::string::npos);
    const json report = json::parse(text);
    EXPECT_EQ(report["ok"], c.ok);
    EXPECT_EQ(report["label"], "test");
    // A result with ok false is still a result; "error" belongs to a run that the watchdog ended.
    EXPECT_FALSE(report.contains("error"));
    EXPECT_EQ(report["files"]["export"], (harness.folder / "results" / "run1.mp4").string());
    EXPECT_TRUE(report["machine"].contains("logical_cores"));
    EXPECT_TRUE(report["webview"].is_null());
    const json& memory = report["memory"];
    EXPECT_EQ(memory["sample_interval_ms"], 100);
    // No spike_phase was sent, so "startup" is the sole phase and finishing has to close it.
    ASSERT_EQ(memory["phases"].size(), 1u);
    EXPECT_EQ(memory["phases"][0]["name"], "startup");
    EXPECT_EQ(memory["phases"][0]["started_seconds"], 0.0);
    EXPECT_GT(memory["phases"][0]["seconds"].get<double>(), 0);
    EXPECT_GE(memory["processes_at_end"].size(), 1u);
    // A result that is not an object can't be merged into the report, so it is kept whole under
    // "page" and the harness supplies the spike number.
    if (c.result.is_number()) {
      EXPECT_EQ(report["page"], 7);
      EXPECT_EQ(report["spike"], 1);
    }
    // Keys in ascending byte order: budgets, checks, files, finished_at_unix, harness, ...
    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items()) keys.push_back(key);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // A parsed json object iterates in key order whatever the text held, so this comparison of
    // positions is the one that looks at the order in the file.
    EXPECT_LT(text.find("\"files\""), text.find("\"finished_at_unix\""));
    // A second finish changes nothing.
    EXPECT_EQ(harness.run("spike_finish", {{"result", 1}}).kind, ipc::Answer::Kind::Rejection);
    EXPECT_EQ(harness.exits.size(), 1u);
  }
}

TEST(SpikeCommands, AReportThatCannotBeWrittenFailsTheFinish) {
  Harness harness("unwritable");
  // A folder at the report's own path makes writing the file fail.
  fs::create_directories(harness.folder / "results" / "run1.json" / "inside");
  const ipc::Answer answer = harness.run("spike_finish", {{"result", {{"ok", true}}}});
  ASSERT_EQ(answer.kind, ipc::Answer::Kind::Rejection);
  // rfind from position 0 tests for a prefix; the system's wording after the path is left open.
  EXPECT_EQ(json::parse(answer.body).get<std::string>().rfind(harness.state->options.out + ": ", 0), 0u);
  // The exit is still requested, with 1 although the page said ok, so a run whose report is lost
  // neither hangs nor passes.
  EXPECT_EQ(harness.exits, std::vector<int>{1});
}

TEST(SpikeCommands, TheWatchdogEndsARunWithoutAResult) {
  Harness harness("watchdog");
  // Set before SpikeThreads is built, so the watchdog starts with the short limit; 300 ms is the
  // "0.3 s" in the error below.
  harness.state->options.timeout = std::chrono::milliseconds(300);
  harness.run("spike_phase", {{"name", "ready"}});
  {
    SpikeThreads threads(*harness.state);
    // Waits at most 100 times 20 ms, about 2 s, and stops as soon as an exit is recorded.
    for (int i = 0; i < 100 && harness.exits.empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Code 3 sets a timeout apart from a passed run's 0 and a failed run's 1.
  EXPECT_EQ(harness.exits, std::vector<int>{3});
  const json report = harness.report();
  EXPECT_EQ(report["ok"], false);
  EXPECT_EQ(report["spike"], 1);
  EXPECT_EQ(report["error"], "no result after 0.3 s; the page was in phase ready");
  // The sampler added samples to the phase while it ran, and stopped with the report.
  EXPECT_GE(report["memory"]["phases"][1]["samples"].get<int>(), 2);

  // A run reported in time leaves the watchdog silent.
  Harness quick("watchdog-quiet");
  quick.state->options.timeout = std::chrono::milliseconds(200);
  {
    SpikeThreads threads(*quick.state);
    quick.run("spike_finish", {{"result", {{"ok", true}}}});
    // Sleeps well past the 200 ms limit, so a watchdog that still fired would add a second exit
    // code.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  EXPECT_EQ(quick.exits, std::vector<int>{0});
  EXPECT_FALSE(quick.report().contains("error"));
}

}  // namespace
}  // namespace durira::spikes
