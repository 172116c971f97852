/*
 * Opens a sherpa-onnx recogniser for either model family and wraps its handle in an owning object.
 * Each opener copies paths into NUL-terminated strings, points the C configuration at them, and
 * makes the create call while those copies are still alive. Only a non-null handle is wrapped, and
 * it is destroyed through the same function table that created it.
 */
#include "core/speech/recognizer.h"

#include <algorithm>

#include "core/base/utf8.h"
#include "core/media_foundation/worker_lines.h"

namespace durira::speech {

Recognizer::~Recognizer() {
  // Runs before the members are destroyed, so `api_` is still usable here.
  if (handle_) api_.SherpaOnnxDestroyOfflineRecognizer(handle_);
}

Result<const char*> CTextHolder::path(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  if (!utf8::is_valid(bytes)) return fail(utf8::repair(bytes) + " is not a path sherpa-onnx can open");
  return text(bytes);
}

Result<const char*> CTextHolder::text(std::string_view text) {
  // A C string ends at its first NUL, so the library would see a shortened text.
  if (text.find('\0') != std::string_view::npos) return fail("a NUL in " + media::json_string(text));
  // Each string has its own allocation because growing the vector would move short strings stored
  // inline and leave earlier c_str() pointers dangling.
  held_.push_back(std::make_unique<std::string>(text));
  return held_.back()->c_str();
}

namespace {

void common_settings(SherpaOnnxOfflineRecognizerConfig& c, const char* tokens, int threads) {
  c.model_config.tokens = tokens;
  // At least one thread: 0 or -3 becomes 1.
  c.model_config.num_threads = std::max(threads, 1);
  c.model_config.provider = "cpu";
  c.decoding_method = "greedy_search";
}

}  // namespace

Result<std::unique_ptr<Recognizer>> parakeet_open(SherpaApi api, const std::array<Path, 5>& paths, int threads) {
  CTextHolder texts;
  ZeroTailed<SherpaOnnxOfflineRecognizerConfig> held;
  auto& c = held.config;
  const char** slots[] = {&c.model_config.transducer.encoder, &c.model_config.transducer.decoder,
                          &c.model_config.transducer.joiner, &c.model_config.tokens};
  // Slots and paths are matched by index, so their orders must agree. The fifth path, the
  // voice-activity model, is not needed to open the recogniser.
  for (size_t i = 0; i < 4; ++i) {
    ASSIGN_OR_RETURN(auto text, texts.path(paths[i]));
    *slots[i] = text;
  }
  common_settings(c, c.model_config.tokens, threads);
  // `texts` must outlive this call, as the configuration only borrows its pointers.
  const SherpaOnnxOfflineRecognizer* handle = api.SherpaOnnxCreateOfflineRecognizer(&c);
  if (!handle) return fail("sherpa-onnx could not open Parakeet's model files");
  return std::make_unique<Recognizer>(std::move(api), handle, RecognizerKind::parakeet);
}

Result<std::unique_ptr<Recognizer>> whisper_open(SherpaApi api, const std::array<Path, 4>& paths,
                                                 std::string_view language, int threads) {
  CTextHolder texts;
  ZeroTailed<SherpaOnnxOfflineRecognizerConfig> held;
  auto& c = held.config;
  const char** slots[] = {&c.model_config.whisper.encoder, &c.model_config.whisper.decoder, &c.model_config.tokens};
  // Three slots for four paths; the last path is again the voice-activity model.
  for (size_t i = 0; i < 3; ++i) {
    ASSIGN_OR_RETURN(auto text, texts.path(paths[i]));
    *slots[i] = text;
  }
  ASSIGN_OR_RETURN(auto lang, texts.text(language));
  c.model_config.whisper.language = lang;
  c.model_config.whisper.task = "transcribe";
  c.model_config.whisper.tail_paddings = -1;
  common_settings(c, c.model_config.tokens, threads);
  const SherpaOnnxOfflineRecognizer* handle = api.SherpaOnnxCreateOfflineRecognizer(&c);
  if (!handle) return fail("sherpa-onnx could not open Whisper's model files");
  return std::make_unique<Recognizer>(std::move(api), handle, RecognizerKind::whisper);
}

}  // namespace durira::speech
