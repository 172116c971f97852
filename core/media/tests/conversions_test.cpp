// Conversions and native probes through real media-worker children: the real worker on clips made by
// ffmpeg, and small scripts standing in for workers that hang, go silent or write odd lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <thread>

#include "core/media/conversions.h"
#include "core/media/tests/media_fixture.h"
#include "core/media_foundation/tests/media_fixtures.h"
#include "core/project/index/project_index.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using media::testing::make_clip;
using media::testing::pattern;

// Each test gets a new fixture, so the job map and the script counter start empty and a job left
// by one test cannot block a path in the next. Conversions that tests run on other threads share
// this one `conversions`, so `jobs` is read under its lock while they run.
class ConversionsTest : public testing::MediaProject {
 protected:
  // A stand-in worker: a shell script that ignores its arguments.
  WorkerCommand script(const std::string& body, std::chrono::milliseconds silence = kConversionSilence) {
    fs::path file = scratch / ("worker-" + std::to_string(++scripts) + ".sh");
    // The stream is a temporary, so the file is flushed and closed when this statement ends. Linux
    // refuses to execute a file that is still open for writing.
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    ::chmod(file.c_str(), 0755);
    return WorkerCommand{file.string(), silence, 2s};
  }

  WorkerCommand real() { return WorkerCommand{DURIRA_MEDIA_WORKER_HOST}; }

  // Returns the project-relative spelling with a forward slash, because rows, job keys and error
  // sentences are all compared with that text.
  std::string media_clip(const std::string& name, std::vector<std::string> args) {
    std::string made = make_clip(name, std::move(args));
    fs::copy_file(made, root / "media" / name, fs::copy_options::overwrite_existing);
    return "media/" + name;
  }

  // Blocks until the conversion ends, so a test that has to act in the meantime runs it through
  // std::async. No picture size is asked for, and progress is dropped when `shares` is null.
  Result<FinishedConversion, ConversionFailure> convert(const WorkerCommand& command, const std::string& path,
                                                        std::vector<double>* shares = nullptr) {
    return convert_media(conversions, command, root, path, std::nullopt, std::nullopt, [&](double share) {
      if (shares) shares->push_back(share);
    });
  }

  // The suffix follows the whole file name, extension included: a.mkv is staged as
  // .durira/converted/a.mkv.part.mp4. The scripts receive this same path as their fourth argument.
  fs::path staging(const std::string& name) { return root / ".durira" / "converted" / (name + ".part.mp4"); }

  Conversions conversions;
  int scripts = 0;
};

TEST_F(ConversionsTest, AFileTheWorkerConvertsIsMovedIntoPlaceAndRecorded) {
  std::string path = media_clip("clip.mkv", [] {
    auto args = pattern("320x240", 25, 2);
    args.insert(args.end(), {"-c:v", "libx265", "-x265-params", "log-level=none", "-c:a", "ac3"});
    return args;
  }());
  std::vector<double> shares;
  auto done = convert(real(), path, &shares);
  ASSERT_TRUE(done.ok()) << done.error().text;
  EXPECT_EQ(done->row.path, path);
  EXPECT_EQ(done->row.file, ".durira/converted/clip.mkv.mp4");
  EXPECT_EQ(done->converted.width, 320u);
  EXPECT_FALSE(shares.empty());
  EXPECT_TRUE(fs::is_regular_file(root / ".durira/converted/clip.mkv.mp4"));
  EXPECT_FALSE(fs::exists(staging("clip.mkv")));
  // The job's entry has to be gone once the call returns, or the next conversion of this path
  // would be refused as running already.
  EXPECT_TRUE(conversions.jobs.empty());
  auto index = ProjectIndex::open(root);
  ASSERT_TRUE(index.ok());
  auto row = index->conversion(path);
  ASSERT_TRUE(row.ok() && *row);
  EXPECT_EQ((*row)->file, ".durira/converted/clip.mkv.mp4");
  auto listed = list_conversions(root, *index->conversions());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].file, ".durira/converted/clip.mkv.mp4");
  // Only the file goes and the row stays. The listing must still name the conversion but give it
  // no file, which shows that it looks at the disk and not just at the index.
  fs::remove(root / ".durira/converted/clip.mkv.mp4");
  EXPECT_FALSE((*list_conversions(root, *index->conversions()))[0].file.has_value());
}

// The size cases cover a width without a height, a width of 1 and a width of 16386. The path cases
// show that the media/ prefix is case-sensitive and that an existing folder counts as missing,
// since only a file can be converted.
TEST_F(ConversionsTest, RequestsThatBreakARuleAreRefusedBeforeAnyWorkerStarts) {
  std::ofstream(root / "media" / "a.mkv") << "x";
  fs::create_directories(root / "media" / "folder");
  struct Case {
    std::string path;
    std::optional<uint64_t> width, height;
    std::string text;
  } cases[] = {
      {"media/a.mkv", 1920, std::nullopt, std::string(kBadPictureSize)},
      {"media/a.mkv", 1, 100, std::string(kBadPictureSize)},
      {"media/a.mkv", 16386, 100, std::string(kBadPictureSize)},
      {"Media/a.mkv", std::nullopt, std::nullopt, "only files in media/ are converted, not Media/a.mkv"},
      {"media/none.mkv", std::nullopt, std::nullopt, "media/none.mkv is not in the project"},
      {"media/folder", std::nullopt, std::nullopt, "media/folder is not in the project"},
  };
  // If this worker were started, it would exit without a done line and the error would not be the
  // sentence of the broken rule.
  WorkerCommand never = script("exit 9");
  for (const Case& c : cases) {
    auto done = convert_media(conversions, never, root, c.path, c.width, c.height, [](double) {});
    ASSERT_FALSE(done.ok()) << c.path;
    EXPECT_EQ(done.error().text, c.text);
    EXPECT_FALSE(done.error().logged);
  }
  // This path passes a plain check for the media/ prefix, yet the first .. returns to the project
  // root and the second climbs above it.
  auto outside = convert(never, "media/../../x.mkv");
  ASSERT_FALSE(outside.ok());
  EXPECT_NE(outside.error().text.find("is not a path inside the project"), std::string::npos) << outside.error().text;
}

// Success takes both a done line and a zero exit status. Progress alone followed by a normal exit
// is a stopped conversion, and a done line followed by exit 1 is an unfinished copy. A failed line
// passes its own sentence through.
TEST_F(ConversionsTest, WorkerLinesDecideTheOutcome) {
  std::ofstream(root / "media" / "a.mkv") << "x";
  const std::string done =
      R"({"done":{"width":2,"height":2,"durationSeconds":1.0,"videoFrames":1,"audioSeconds":0.0,"hardware":false}})";
  struct Case {
    std::string body;
    std::string text;  // empty: converted
  } cases[] = {
      {"echo '{\"progress\":null}'; echo 'plain text'; echo '{\"progress\":0.5}'; echo '" + done + "'", ""},
      {"echo '{\"failed\":\"the file is broken\"}'; exit 1", "the file is broken"},
      {"echo '{\"progress\":0.5}'", std::string(kStoppedConverting)},
      {"echo '" + done + "'; exit 1", std::string(kUnfinishedCopy)},
  };
  for (const Case& c : cases) {
    // The stand-in writes its partial copy where the real worker would.
    WorkerCommand worker = script("touch \"$4\"\n" + c.body);
    std::vector<double> shares;
    auto result = convert(worker, "media/a.mkv", &shares);
    if (c.text.empty()) {
      ASSERT_TRUE(result.ok()) << result.error().text;
      // The script prints three lines before the done line, but only the numeric progress reaches
      // the callback; the null share and the plain text are skipped without failing the
      // conversion.
      EXPECT_EQ(shares, std::vector<double>{0.5});
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().text, c.text);
      // Failures of a worker that did run are marked as logged, unlike requests refused up front
      // and conversions stopped on demand.
      EXPECT_TRUE(result.error().logged);
      EXPECT_FALSE(fs::exists(staging("a.mkv"))) << c.body;
    }
  }
}

TEST_F(ConversionsTest, AWorkerSilentPastTheLimitIsKilledUnlessPaused) {
  std::ofstream(root / "media" / "a.mkv") << "x";
  // With exec the sleep takes over the shell's process, so killing the worker ends the sleep too.
  // Without it the shell could die and leave the sleep running as an orphan.
  auto silent = convert(script("touch \"$4\"; echo '{\"progress\":0.1}'; exec sleep 30", 300ms), "media/a.mkv");
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error().text, kStoppedAnswering);
  EXPECT_FALSE(fs::exists(staging("a.mkv")));

  // Paused for several limits, then resumed: the worker answers after the resume and is not killed.
  WorkerCommand paused_worker =
      script("touch \"$4\"; read line; read line; echo '{\"failed\":\"answered after '$line'\"}'", 1s);
  auto running = std::async(std::launch::async, [&] { return convert(paused_worker, "media/a.mkv"); });
  // Waits until the job is registered, since a pause sent earlier would find no job to act on. The
  // map is read under the lock because the other thread inserts into it.
  while (true) {
    {
      std::lock_guard held(conversions.lock);
      if (conversions.jobs.count("media/a.mkv")) break;
    }
    std::this_thread::sleep_for(5ms);
  }
  pause_conversion(conversions, "media/a.mkv", true);
  // 3.5 seconds is more than three of this worker's one-second limits, so a silence clock that
  // kept running during the pause would have killed it.
  std::this_thread::sleep_for(3500ms);
  pause_conversion(conversions, "media/a.mkv", false);
  auto answered = running.get();
  ASSERT_FALSE(answered.ok());
  // The script reads two lines from its input and reports the second, so this text proves that the
  // pause and the resume both arrived, in that order.
  EXPECT_EQ(answered.error().text, "answered after resume");
}

TEST_F(ConversionsTest, CancelAndStopAllEndTheWorkerAndLeaveNoPartialCopy) {
  std::ofstream(root / "media" / "a.mkv") << "x";
  std::ofstream(root / "media" / "b.mkv") << "x";
  fs::create_directories(root / ".durira" / "converted");
  // A partial copy from an earlier run must not stop a new conversion of the same file from
  // starting.
  std::ofstream(staging("a.mkv")) << "left from before";
  // The shell writes its own process id before exec, and exec keeps that id, so the .pid file
  // names the sleeping process that has to be gone at the end.
  WorkerCommand hanging = script("echo $$ > \"$4.pid\"; touch \"$4\"; echo '{\"progress\":0.0}'; exec sleep 60");
  auto a = std::async(std::launch::async, [&] { return convert(hanging, "media/a.mkv"); });
  auto b = std::async(std::launch::async, [&] { return convert(hanging, "media/b.mkv"); });
  // The .pid files are the sign that the scripts really run. The staged copy of a.mkv would prove
  // nothing, because it was there beforehand.
  auto both_running = [&] {
    std::lock_guard held(conversions.lock);
    return conversions.jobs.size() == 2 && fs::exists(staging("a.mkv").string() + ".pid") &&
           fs::exists(staging("b.mkv").string() + ".pid");
  };
  while (!both_running()) std::this_thread::sleep_for(5ms);
  // The second request is refused by its path while the first goes on undisturbed; the first is
  // cancelled only further down.
  auto again = convert(hanging, "media/a.mkv");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text, "media/a.mkv is being converted already");
  // Cancelling a path without a job does nothing, and the cancel after it ends a.mkv alone,
  // leaving b.mkv for the call that stops everything.
  cancel_conversion(conversions, "media/none.mkv");
  cancel_conversion(conversions, "media/a.mkv");
  auto cancelled = a.get();
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error().text, kConversionStopped);
  EXPECT_FALSE(cancelled.error().logged);
  stop_all_conversions(conversions);
  auto stopped = b.get();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().text, kConversionStopped);
  EXPECT_TRUE(conversions.jobs.empty());
  // What a killed program leaves goes at the next listing; a running conversion's copy stays.
  std::ofstream(staging("gone.mkv")) << "x";
  std::ofstream(staging("b.mkv")) << "x";
  // A job entry made by hand, with no worker behind it, is enough to mark b.mkv as running.
  // gone.mkv has no entry, so its copy counts as stale.
  conversions.jobs.emplace("media/b.mkv", std::make_shared<ConversionJob>());
  remove_stale_partial_copies(conversions, root);
  EXPECT_FALSE(fs::exists(staging("gone.mkv")));
  EXPECT_TRUE(fs::exists(staging("b.mkv")));
  // No conversion owns the entry made by hand, so nothing else would take it out again.
  conversions.jobs.clear();
  fs::remove(staging("b.mkv"));
  for (const char* name : {"a.mkv", "b.mkv"}) {
    EXPECT_FALSE(fs::exists(staging(name))) << name;
    std::ifstream pid_file(staging(name).string() + ".pid");
    std::string pid;
    pid_file >> pid;
    // stopped before its worker started: no worker was recorded, so none can outlive it
    if (pid.empty()) continue;
    // A process keeps its /proc entry until its parent has waited for it, so this also fails for a
    // worker that was killed but never reaped.
    EXPECT_FALSE(fs::exists("/proc/" + pid)) << "worker " << pid << " of " << name << " still runs";
  }
}

TEST_F(ConversionsTest, TheNativeProbeReadsOneLineAndLeavesNoWorker) {
  std::string path = media_clip("probe.mkv", [] {
    auto args = pattern("640x360", 25, 1);
    args.insert(args.end(), {"-c:v", "libx265", "-x265-params", "log-level=none", "-c:a", "ac3"});
    return args;
  }());
  auto probe = native_probe(real(), root, path);
  ASSERT_TRUE(probe.ok()) << probe.error();
  ASSERT_TRUE(probe->video && probe->audio);
  EXPECT_EQ(probe->video->codec, "HEVC (H.265)");
  EXPECT_TRUE(probe->video->decodable);
  EXPECT_EQ(probe->audio->codec, "Dolby AC-3");

  std::ofstream(root / "media" / "a.mkv") << "x";
  const std::string line = R"({"probe":{"durationSeconds":2.0,"video":null,"audio":null}})";
  struct Case {
    std::string body;
    // The first case ends its line with a carriage return and prints another line after it; the
    // answer is still read from the first. A progress line is no answer to a probe and ends like a
    // worker that exits without a word.
    std::string text;  // empty: probed
  } cases[] = {
      {"printf '%s\\r\\n' '" + line + "'; echo 'more'", ""},
      {"echo '{\"failed\":\"the system cannot open this file\"}'", "the system cannot open this file"},
      {"exit 2", std::string(kProbeStopped)},
      {"echo '{\"progress\":0.5}'", std::string(kProbeStopped)},
      {"exec sleep 30", std::string(kProbeTooLong)},
  };
  for (const Case& c : cases) {
    auto answer = native_probe(script(c.body), root, "media/a.mkv");
    if (c.text.empty()) {
      ASSERT_TRUE(answer.ok()) << answer.error();
      EXPECT_EQ(answer->durationSeconds, 2.0);
    } else {
      ASSERT_FALSE(answer.ok()) << c.body;
      EXPECT_EQ(answer.error(), c.text);
    }
  }
  EXPECT_EQ(native_probe(real(), root, "media/none.mkv").error(), "media/none.mkv is not in the project");
  auto unstartable = native_probe(WorkerCommand{(scratch / "no-such-program").string()}, root, "media/a.mkv");
  // rfind from position 0 tests for a prefix. The system's own reason follows it and is left open.
  EXPECT_EQ(unstartable.error().rfind("Durira could not start the system's converter: ", 0), 0u) << unstartable.error();
}

}  // namespace
}  // namespace durira
