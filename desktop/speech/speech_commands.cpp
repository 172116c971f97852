/*
 * Turns speech requests into checks on the disk, work on the shared Speech state, and a JSON reply
 * or a coded error. Recognition takes the longest path: the generation is noted, a posted task
 * checks the pack and keeps the sound as a scratch file, the worker is asked under worker_lock,
 * and the file is deleted before the answer. Ending speech or stopping a download does not queue
 * behind that task; these handlers signal through the shared state and reply at once.
 */
#include "desktop/speech/speech_commands.h"

#include <memory>

#include "desktop/app/app.h"
#include "desktop/logging/log.h"
#include "desktop/speech/pack_download.h"
#include "desktop/speech/speech_ask.h"
#include "core/speech/receipts.h"
#include "desktop/speech/speech_files.h"
#include "desktop/speech/speech_settings.h"
#include "desktop/speech/subtitle_commands.h"

namespace durira::speech {
namespace {

using ipc::Call;
using ipc::command_error;

// 32 << 20 is 33,554,432 bytes (32 MiB); a part of exactly this size is still accepted.
constexpr std::size_t kMaxPartBytes = std::size_t(32) << 20;

// The ordered JSON type keeps the keys as inserted. Starting from array() makes "words" an empty
// list, not null, when nothing was heard.
nlohmann::ordered_json recognised_json(const Heard& heard) {
  nlohmann::ordered_json words = nlohmann::ordered_json::array();
  for (const TimedWord& word : heard.words)
    words.push_back({{"text", word.text}, {"start", word.start}, {"end", word.end}});
  return {{"text", heard.text}, {"words", std::move(words)}};
}

// The worker's program is needed even for a status, because the runtime folder lies beside it.
// packReady comes from its own test of each file, not from packHeld reaching packBytes.
void speech_status(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto name, call.optional_text("pack"), call.rejecter());
  ASSIGN_OR_RETURN(auto pack, read_pack_name(name), call.rejecter());
  ASSIGN_OR_RETURN(auto folders, speech_folders(pack, worker_program(app.states.speech)), call.rejecter());
  auto entries = pack_entries(pack);
  if (!entries) return call.reject(command_error("pack_missing", entries.error()));
  uint64_t held = 0;
  for (const PackEntry& e : *entries) held += model_file_held(e.file, folders.pack / e.relative_path);
  call.resolve_ordered({{"runtime", speech_runtime_present(folders.runtime)},
                        {"packBytes", pack_total_bytes(*entries)},
                        {"packHeld", held},
                        {"packReady", pack_ready(*entries, folders.pack)}});
}

// Steps 2 to 10 of a recognition: the checks, then the part kept in the scratch folder.
Result<AskFor, ipc::CodedError> prepare_recognition(Speech& speech, Call& call, std::uint64_t generation) {
  // The checks run from the request itself to the disk, and the part is written last, so a refused
  // call leaves no file behind. Once a path is returned, the caller has to delete it.
  if (call.body_kind() != ipc::BodyKind::Raw) return fail(command_error("worker", "the part was not sent as bytes"));
  if (call.body().size() > kMaxPartBytes)
    return fail(command_error("too_large", "a part of the sound is larger than Durira hears at once"));
  ASSIGN_OR_RETURN(auto pack, read_pack_name(header_value(call.header("x-durira-pack"))));
  ASSIGN_OR_RETURN(auto language, read_language(pack, header_value(call.header("x-durira-language"))));
  ASSIGN_OR_RETURN(auto folders, speech_folders(pack, worker_program(speech)));
  if (!speech_runtime_present(folders.runtime))
    return fail(command_error("not_in_build", "captions on this computer are not in this build of Durira"));
  auto entries = pack_entries(pack);
  if (!entries) return fail(command_error("pack_missing", entries.error()));
  if (!pack_ready(*entries, folders.pack))
    return fail(command_error("pack_missing", std::string(pack_display_name(pack)) + " has not been downloaded"));
  ASSIGN_OR_RETURN(auto part, keep_part(folders.scratch, call.body()));
  return AskFor{folders.runtime, folders.pack, pack, std::move(language), std::move(part), generation};
}

void speech_recognise(app::App& app, Call call) {
  // Read before the task is posted: a speech_end that arrives while the task still waits in the
  // queue then counts as a stop for it.
  const std::uint64_t generation = app.states.speech.generation.load();
  // The shared pointer keeps the closure copyable even where Call can only be moved. The Speech
  // state is held by reference and has to outlive the task.
  app.blocking.post([&speech = app.states.speech, generation, owned = std::make_shared<Call>(std::move(call))] {
    Call& call = *owned;
    ASSIGN_OR_RETURN(auto ask, prepare_recognition(speech, call, generation), call.rejecter());
    // The sound is on the disk by now and the worker gets only its path, so the bytes are dropped
    // before the wait for the lock.
    call.body().clear();
    // The inner lambda limits the lock to the ask, including its retry. Recognitions share one
    // worker and so run one after another, while deleting and replying happen unlocked.
    Result<Heard, ipc::CodedError> heard = [&] {
      std::lock_guard hold(speech.worker_lock);
      return recognise_part(speech, ask);
    }();
    // The part goes whether it was heard or not. A failed delete is ignored, as the sweep in
    // keep_part takes old parts later.
    std::error_code ignored;
    std::filesystem::remove(ask.part, ignored);
    if (!heard) {
      // A stop was asked for, so it is returned to the caller but not logged as a warning.
      if (heard.error().code != "stopped")
        logging::write(logging::Level::Warn, "a part could not be heard: " + heard.error().message);
      return call.reject(heard.error());
    }
    call.resolve_ordered(recognised_json(*heard));
  });
}

void speech_end(app::App& app, Call call) {
  end_speech(app.states.speech);
  call.resolve(nullptr);
}

void speech_stop_download(app::App& app, Call call) {
  Speech& speech = app.states.speech;
  {
    // The lock keeps speech.download from changing between the test and the cancel. The reply does
    // not wait for the download to end, and it is the same when none is running.
    std::lock_guard hold(speech.download_lock);
    if (speech.download) speech.download->cancel();
  }
  call.resolve(nullptr);
}

}  // namespace

void register_speech_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(ipc::Command::speech_status, speech_status);
  dispatcher.handle(ipc::Command::speech_recognise, speech_recognise);
  dispatcher.handle(ipc::Command::speech_end, speech_end);
  dispatcher.handle(ipc::Command::speech_stop_download, speech_stop_download);
  dispatcher.handle(ipc::Command::speech_download, speech_download);
  register_subtitle_commands(dispatcher);
}

}  // namespace durira::speech
