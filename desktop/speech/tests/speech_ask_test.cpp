// The speech ask over scripted stand-in workers (small shell scripts, one per kind, in the pack
// folder): start-up answers, reuse by pack and language, failures that discard the worker, the
// ended error with the worker's last words, time limits, and a stop during a request.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "core/project/tests/scratch.h"
#include "desktop/speech/speech_ask.h"

namespace durira::speech {
namespace {

using namespace std::chrono_literals;
using durira::testing::ScratchFolder;

// Gives each test its own pack folder and Speech state. The worker program is a small script that
// hands over to the script named after the kind, its fifth argument, so a test sets a worker's
// behaviour by writing that file with behave before the worker starts.
class SpeechAskTest : public ::testing::Test {
 protected:
  SpeechAskTest() {
    // The stand-in worker runs the script of its kind from the pack folder (its third argument).
    write(folder / "worker", "#!/bin/sh\nexec /bin/sh \"$3/$5.sh\" \"$@\"\n");
    ::chmod((folder / "worker").c_str(), 0755);
    speech.program = (folder / "worker").string();
  }
  // Ends a worker that a test left running. This happens before the members go, while the folder
  // with its scripts still exists.
  ~SpeechAskTest() override { end_speech(speech); }

  void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }
  void behave(const std::string& kind, const std::string& script) { write(folder / (kind + ".sh"), script); }

  Result<Heard, CodedError> ask(SpeechPack kind = SpeechPack::captions, std::optional<std::string> language = {},
                                std::chrono::nanoseconds limit = 10s) {
    // recognise_part is called with the worker lock held for the whole request. The generation is
    // read at the same point, so a stop that comes later leaves the request with an outdated
    // number.
    std::lock_guard hold(speech.worker_lock);
    return recognise_part(speech, {folder / "speech", folder.path(), kind, language, folder / "part.wav",
                                   speech.generation.load(), limit});
  }

  ScratchFolder folder;
  Speech speech;
};

// Answers each request with its own process id as the heard text.
constexpr const char* kHearsWithPid =
    "echo 'not json'\necho '\"ready\"'\nwhile read line; do echo '{\"progress\":0.5}'; echo '\"ready\"'; "
    "echo \"{\\\"heard\\\":{\\\"text\\\":\\\"$$\\\",\\\"words\\\":[[\\\"a\\\",0.1,0.3]]}}\"; done\n";

// The process id in the answer tells workers apart: an equal text means that the same process
// answered, a different one that a new process was started.
TEST_F(SpeechAskTest, AKeptWorkerIsReusedForTheSamePackAndLanguageOnly) {
  behave("captions", kHearsWithPid);
  behave("whisper", kHearsWithPid);
  auto first = ask();
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->words, (std::vector<TimedWord>{{"a", 0.1, 0.3}}));
  EXPECT_EQ(ask()->text, first->text);
  auto english = ask(SpeechPack::whisper, "en");
  ASSERT_TRUE(english);
  EXPECT_NE(english->text, first->text);
  // Signal 0 delivers nothing and only asks whether the process exists. A process that has ended
  // but was not waited for would still count, so -1 also shows that it was reaped.
  EXPECT_EQ(::kill(std::stoi(first->text), 0), -1) << "the captions worker was killed";
  EXPECT_EQ(ask(SpeechPack::whisper, "en")->text, english->text);
  EXPECT_NE(ask(SpeechPack::whisper, "de")->text, english->text);
  ASSERT_TRUE(speech.job.peek());
}

TEST_F(SpeechAskTest, StartUpAnswersOtherThanReadyFailTheStart) {
  // Both scripts sleep after their line, so the failure must come from the answer and not from the
  // worker's end. The first sends a valid message that is not the ready one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"echo '{\"progress\":0.5}'\nsleep 5\n", "the speech worker started wrongly"},
      {"echo '{\"failed\":\"the models are missing\"}'\nsleep 5\n", "the models are missing"},
  };
  for (const auto& [script, message] : cases) {
    behave("captions", script);
    auto heard = ask();
    ASSERT_FALSE(heard);
    EXPECT_EQ(heard.error().code, "worker");
    EXPECT_EQ(heard.error().message, message);
    EXPECT_FALSE(speech.worker);
    EXPECT_FALSE(speech.job.peek());
  }
}

TEST_F(SpeechAskTest, AWorkerThatEndsByItselfGivesItsExitCodeAndLastWordsAndIsStartedOnceMore) {
  // Each start is a new process, so the count is kept in a file in the pack folder. Of the three
  // error lines the blank one is passed over and the last is quoted trimmed.
  behave("captions",
         "n=$(cat \"$3/starts\" 2>/dev/null || echo 0); echo $((n + 1)) > \"$3/starts\"\n"
         "echo 'first words' >&2\necho '   ' >&2\necho '  last words  ' >&2\nexit 2\n");
  auto heard = ask();
  ASSERT_FALSE(heard);
  EXPECT_EQ(heard.error().code, "ended");
  EXPECT_EQ(heard.error().message,
            "the speech worker ended by itself, with exit code 0x00000002 after saying \"last words\"");
  std::ifstream starts(folder / "starts");
  int count = 0;
  starts >> count;
  // Two starts: the first one and a single retry, after which the error is given.
  EXPECT_EQ(count, 2);
  // This code does not fit a positive int and arrives as a negative one; it must still print as
  // eight unsigned hex digits.
  EXPECT_EQ(workers::ended_error(int(0xC0000005u), std::nullopt).message,
            "the speech worker ended by itself, with exit code 0xC0000005");
}

TEST_F(SpeechAskTest, AFailedRequestOrSilenceDiscardsTheWorker) {
  behave("captions",
         "echo '\"ready\"'\nread line\necho '{\"failed\":\"the part could not be heard: it is not a WAV "
         "file\"}'\nsleep 5\n");
  auto failed = ask();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "worker");
  EXPECT_EQ(failed.error().message, "the part could not be heard: it is not a WAV file");
  EXPECT_FALSE(speech.worker);

  // Junk comes every 50 ms, yet the 600 ms limit must still run out: lines that are no answers do
  // not extend the wait.
  behave("captions", "echo '\"ready\"'\nread line\nwhile true; do echo junk; sleep 0.05; done\n");
  const auto start = std::chrono::steady_clock::now();
  auto silent = ask(SpeechPack::captions, {}, 600ms);
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().code, "worker");
  EXPECT_EQ(silent.error().message, "the speech worker stopped answering");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_FALSE(speech.worker);
}

TEST_F(SpeechAskTest, EveryAnswerStartsAFreshWait) {
  // Six progress answers 0.2 s apart take 1.2 s, longer than the 700 ms limit. The request
  // succeeds only because each answer restarts the wait and no single gap exceeds the limit.
  behave("captions",
         "echo '\"ready\"'\nread line\nfor i in 1 2 3 4 5 6; do echo '{\"progress\":0.1}'; sleep 0.2; done\n"
         "echo '{\"heard\":{\"text\":\"late\",\"words\":[]}}'\nsleep 5\n");
  auto heard = ask(SpeechPack::captions, {}, 700ms);
  ASSERT_TRUE(heard) << heard.error().message;
  EXPECT_EQ(heard->text, "late");
}

TEST_F(SpeechAskTest, AStopDuringARequestEndsItAtOnceAndDropsTheLateAnswer) {
  // The "asked" file appears once the worker has read the request, so the stop below falls within
  // a request and not within the start-up.
  behave("captions",
         "echo '\"ready\"'\nread line\ntouch \"$3/asked\"\nsleep 3\n"
         "echo '{\"heard\":{\"text\":\"late\",\"words\":[]}}'\n");
  // Runs on another thread because ask blocks and holds the worker lock meanwhile; the quick
  // return of end_speech shows that it does not wait for that lock.
  auto pending = std::async(std::launch::async, [&] { return ask(); });
  while (!std::filesystem::exists(folder / "asked")) std::this_thread::sleep_for(10ms);
  const auto start = std::chrono::steady_clock::now();
  end_speech(speech);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "speech_end does not wait for the request";
  auto heard = pending.get();
  // The script answers only after 3 s, so finishing within 1.5 s means that the stop ended the
  // request, not the late answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  ASSERT_FALSE(heard);
  EXPECT_EQ(heard.error().code, "stopped");
  EXPECT_EQ(heard.error().message, "the speech worker has stopped");
  EXPECT_FALSE(speech.worker);
}

TEST(ErrorTail, KeepsTheNewestEightLinesTrimmedAndCut) {
  workers::ErrorTail tail;
  for (int i = 1; i <= 11; ++i) tail.keep("line " + std::to_string(i));
  tail.keep("   ");
  tail.keep("");
  tail.keep("  word \t");
  tail.keep(std::string(500, 'x'));
  // The cut counts characters, not bytes: "é" takes two bytes, and the kept line is 300 characters
  // but 301 bytes long.
  tail.keep("é" + std::string(400, 'y'));
  std::vector<std::string> lines(tail.lines.begin(), tail.lines.end());
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "line 7");
  EXPECT_EQ(lines[5], "word");
  EXPECT_EQ(lines[6], std::string(300, 'x'));
  EXPECT_EQ(lines[7], "é" + std::string(299, 'y'));
}

}  // namespace
}  // namespace durira::speech
