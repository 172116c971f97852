// The Kokoro engine of the voice worker: the Kokoro model in an ONNX Runtime session, the pronouncing
// dictionary and the letter-to-sound model, and the voices' style tables read on first use; it turns
// a text, a voice and a speed into 24 kHz mono samples and the words whose sound it guessed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/speech/runtime.h"
#include "core/voice/text/g2p_model.h"
#include "core/voice/text/pronunciation_dictionary.h"

namespace durira::voice {

inline constexpr uint32_t kTakeRate = 24000;
inline constexpr size_t kStyleWidth = 256;
inline constexpr double kSlowest = 0.5;
inline constexpr double kFastest = 2;

// The pack's model, dictionary, letter-to-sound checkpoint and voices folder.
using VoicePackPaths = std::array<std::filesystem::path, 4>;

namespace ort {
struct OrtApi;
struct OrtEnv;
struct OrtSession;
struct OrtMemoryInfo;
}  // namespace ort

// One per worker process; the library stays loaded while it lives.
class VoiceEngine {
 public:
  VoiceEngine() = default;
  VoiceEngine(const VoiceEngine&) = delete;
  VoiceEngine& operator=(const VoiceEngine&) = delete;
  ~VoiceEngine();

  std::shared_ptr<void> library;
  const ort::OrtApi* api = nullptr;
  ort::OrtEnv* env = nullptr;
  ort::OrtSession* session = nullptr;
  ort::OrtMemoryInfo* memory = nullptr;
  std::string output_name;
  PronunciationDictionary dictionary;
  G2pModel g2p;
  std::filesystem::path voices_folder;
  std::map<std::string, std::vector<float>, std::less<>> voice_cache;
};

struct Spoken {
  std::vector<float> samples;
  std::vector<std::string> guessed;
};

using ProgressSink = std::function<void(double)>;

Result<std::unique_ptr<VoiceEngine>> voice_engine_load(const std::filesystem::path& runtime_folder,
                                                       const speech::RuntimeManifest& manifest,
                                                       const VoicePackPaths& paths, int threads);
Result<Spoken> voice_engine_say(VoiceEngine& engine, std::string_view text, std::string_view voice, double speed,
                                const ProgressSink& progress);

// A voice file's floats; a failure when it is not whole rows of 256 numbers.
Result<std::vector<float>> read_voice_table(std::string_view bytes);
// The style row a piece of `ids` token ids is spoken with.
std::span<const float> style_row(const std::vector<float>& table, size_t ids);
// The model's `input_ids`: the piece between two zeros.
std::vector<int64_t> model_input_ids(std::span<const int64_t> ids);
// A number in plain decimal notation, with the fewest digits that read back as the same number.
std::string plain_number(double value);
// "a voice speaks at 0.5 to 2 times, not {}"
std::string speed_error(double speed);
bool speed_allowed(double speed);

}  // namespace durira::voice
