/*
 * Answers the voice calls. voice_speak checks its arguments at once and posts the slow part to the
 * blocking pool, where make_take checks the runtime and the pack, has the kept worker write a WAV
 * file, reads it back and joins it with the take's facts. voice_rest and voice_end act directly on
 * the shared Voices state, while voice_clone_keep posts its disk write. The generation read when
 * voice_speak begins travels with the take, so a later voice_end can stop it.
 */
#include "desktop/voice/voice_commands.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <chrono>
#include <fstream>
#include <memory>

#include "core/base/utf8.h"
#include "core/platform/known_folders.h"
#include "core/speech/receipts.h"
#include "core/voice/kokoro/kokoro_engine.h"
#include "desktop/app/app.h"
#include "desktop/logging/log.h"
#include "desktop/speech/speech_files.h"
#include "desktop/speech/speech_settings.h"
#include "desktop/voice/voice_ask.h"
#include "desktop/voice/voice_clone.h"

namespace durira::voice {
namespace {

using ipc::Call;
using ipc::CodedError;
using ipc::command_error;
namespace fs = std::filesystem;

constexpr std::string_view kNoDataFolder =
    "the application data folder is unknown: neither XDG_DATA_HOME nor HOME names one";

// Shared by the whole process and atomic, since takes are named on pool threads.
std::atomic<std::uint64_t> g_take_counter{0};

Result<std::string> read_take(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::string(std::strerror(errno)));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators stop at a read error just as at the end of the file; bad() tells the two apart.
  if (in.bad()) return fail(std::string(std::strerror(errno)));
  return bytes;
}

// Steps 6 to 11: the folders, the runtime and the pack, then the take's path in the scratch folder.
Result<TakeAsk, CodedError> prepare_take(Voices& voices, speech::Speak speak, std::uint64_t generation) {
  // Uses the program the worker will be started from, so folders and worker belong together.
  auto folders = speech::speech_folders(speech::SpeechPack::voice, voice_program(voices));
  if (!folders) return fail(std::move(folders.error()));
  if (!speech::speech_runtime_present(folders->runtime))
    return fail(command_error("not_in_build", "voices on this computer are not in this build of Durira"));
  auto entries = speech::pack_entries(speech::SpeechPack::voice);
  if (!entries) return fail(command_error("pack_missing", entries.error()));
  // One file that is not ready refuses the whole pack, before any worker is started.
  for (const speech::PackEntry& entry : *entries)
    if (!speech::model_file_ready(entry.file, folders->pack / entry.relative_path))
      return fail(command_error("pack_missing", "the voice pack has not been downloaded"));
  std::error_code made;
  fs::create_directories(folders->scratch, made);
  if (made) return fail(command_error("worker", "the take could not be kept: " + made.message()));
  // The prefix is the one next_take_name gives its files, so the two must change together.
  speech::sweep_old_files(folders->scratch, "take-");
  const fs::path take = folders->scratch / next_take_name();
  // A file of this name can remain from an earlier run, because process ids are reused and the
  // counter starts again at 0. A missing file is the usual case, so the result is ignored.
  std::error_code ignored;
  fs::remove(take, ignored);
  speak.to = take.string();
  // The progress function is left empty here and filled in by make_take.
  return TakeAsk{folders->runtime, folders->pack, std::move(speak), generation, {}};
}

// A failure of the worker or of the take it wrote is logged, unless it was a stop.
CodedError logged(CodedError error) {
  if (error.code != "stopped") logging::write(logging::Level::Warn, "a voice could not be made: " + error.message);
  return error;
}

Result<std::string, CodedError> make_take(Voices& voices, const ipc::Channel& progress, const speech::Speak& speak,
                                          std::uint64_t generation) {
  auto ask = prepare_take(voices, speak, generation);
  if (!ask) return fail(std::move(ask.error()));
  // The result of the send is dropped, so a listener that has gone does not end the take.
  ask->progress = [progress](double share) { (void)progress.send(share); };
  // The lock covers the worker's part alone, and a second take waits here for its turn. Reading
  // the file needs no lock, as each take has its own name.
  Result<speech::TakeFacts, CodedError> facts = [&] {
    std::lock_guard hold(voices.worker_lock);
    return voice_worker_ask(voices, *ask);
  }();
  if (!facts) return fail(logged(std::move(facts.error())));
  auto wav = read_take(ask->speak.to);
  if (!wav) return fail(logged(command_error("worker", "the take could not be read: " + wav.error())));
  auto answer = take_answer(*facts, *wav);
  if (!answer) return fail(logged(command_error("worker", "the take's facts are too long")));
  return std::move(*answer);
}

void voice_speak(app::App& app, Call call) {
  Voices& voices = app.states.voices;
  // Read before anything else, so that any later voice_end counts: if 4 is read here and voice_end
  // raises it to 5, voice_worker_ask sees the difference and answers "stopped".
  const std::uint64_t generation = voices.generation.load();
  ASSIGN_OR_RETURN(auto text, call.text("text"), call.rejecter());
  ASSIGN_OR_RETURN(auto voice, call.text("voice"), call.rejecter());
  ASSIGN_OR_RETURN(auto speed, call.number("speed"), call.rejecter());
  ASSIGN_OR_RETURN(auto progress, call.channel("progress"), call.rejecter());
  if (auto problem = take_request_problem(text, voice, speed)) return call.reject(*problem);
  speech::Speak speak{std::move(text), std::move(voice), speed, {}};
  // The call moves into the job and lives until it is answered there. The voices are held by
  // reference, so the application's states must outlive the pool's jobs.
  app.blocking.post([&voices, generation, speak = std::move(speak), channel = std::move(progress),
                     owned = std::make_shared<Call>(std::move(call))] {
    owned->answer_bytes(make_take(voices, channel, speak, generation));
  });
}

void voice_rest(app::App& app, Call call) {
  // Runs without the pool because rest_voices only tries the lock and never waits for a take.
  rest_voices(app.states.voices);
  call.resolve(nullptr);
}

void voice_end(app::App& app, Call call) {
  end_voices(app.states.voices);
  call.resolve(nullptr);
}

void voice_clone_keep(app::App& app, Call call) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  CloneRecord record;
  // A clock set before 1970 gives a negative count, which would turn into a huge unsigned number;
  // 0 is kept instead.
  record.at = ms > 0 ? std::uint64_t(ms) : 0;
  // Reads the fields in this order, and the first one that cannot be read rejects the call.
  for (auto [key, out] : {std::pair{"account", &record.account}, std::pair{"voiceId", &record.voice_id},
                          std::pair{"name", &record.name}, std::pair{"consent", &record.consent}}) {
    ASSIGN_OR_RETURN(*out, call.text(key), call.rejecter());
  }
  // Tested here because record_problem, which keep_consent relies on, passes any consent text.
  if (!consent_known(record.consent))
    return call.reject(
        call.argument_error("consent", "unknown variant `" + record.consent + "`, expected `own` or `written`"));
  app.blocking.post([record = std::move(record), owned = std::make_shared<Call>(std::move(call))] {
    auto folder = platform::application_data_folder();
    if (!folder) return owned->reject(kNoDataFolder);
    owned->answer(keep_consent(*folder, record));
  });
}

}  // namespace

// The first broken rule wins, in the order text, length, voice, speed. Nothing here touches the
// disk or the worker, so a bad request is refused before it is posted.
std::optional<CodedError> take_request_problem(std::string_view text, std::string_view voice, double speed) {
  // Decoded so that the limit counts characters and not UTF-8 bytes.
  const std::u32string scalars = utf8::decode_lossy(text);
  if (utf8::trim_white_space(scalars).empty()) return command_error("nothing_to_say", "there is no text to say");
  if (scalars.size() > kMostCharacters)
    return command_error(
        "too_large", "a text is longer than Durira says at once (" + std::to_string(kMostCharacters) + " characters)");
  bool known = false;
  for (auto id : speech::KOKORO_VOICES) known = known || id == voice;
  if (!known) return command_error("voice_unknown", "the voice pack has no voice \"" + std::string(voice) + "\"");
  // NaN and the infinities are refused before the range is asked about.
  if (!std::isfinite(speed) || !speed_allowed(speed)) return command_error("speed", speed_error(speed));
  return std::nullopt;
}

// Lays out four length bytes, the JSON and then the WAV, so a reader finds the sound at 4 plus the
// length.
std::optional<std::string> take_answer(const speech::TakeFacts& facts, std::string_view wav) {
  nlohmann::ordered_json guessed = nlohmann::ordered_json::array();
  for (const std::string& word : facts.guessed) guessed.push_back(word);
  nlohmann::ordered_json json = {{"seconds", facts.seconds}, {"guessed", std::move(guessed)}};
  // The replace handler turns invalid UTF-8 in a guessed word into U+FFFD, where the default would
  // throw and lose the take.
  const std::string text = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // The length has to fit the four bytes written below; a longer text gives no answer, which
  // make_take reports as a worker error.
  if (text.size() > UINT32_MAX) return std::nullopt;
  const auto n = static_cast<std::uint32_t>(text.size());
  std::string answer;
  answer.reserve(4 + text.size() + wav.size());
  // Low byte first, whatever the machine's own order: a length of 300, 0x12C, becomes 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) answer.push_back(static_cast<char>((n >> shift) & 0xFF));
  answer += text;
  answer += wav;
  return answer;
}

// The process id keeps two running programs apart and the counter keeps takes within one apart:
// process 4242 makes take-4242-0.wav, then take-4242-1.wav.
std::string next_take_name() {
  return "take-" + std::to_string(::getpid()) + "-" + std::to_string(g_take_counter.fetch_add(1)) + ".wav";
}

void register_voice_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(ipc::Command::voice_speak, voice_speak);
  dispatcher.handle(ipc::Command::voice_rest, voice_rest);
  dispatcher.handle(ipc::Command::voice_end, voice_end);
  dispatcher.handle(ipc::Command::voice_clone_keep, voice_clone_keep);
}

}  // namespace durira::voice
