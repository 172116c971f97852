// The offline recogniser of a worker's kind: the Parakeet TDT transducer (captions pack) or
// Whisper (languages pack), opened through sherpa-onnx.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/speech/sherpa_api.h"

namespace durira::speech {

enum class RecognizerKind { parakeet, whisper };

class Recognizer {
 public:
  Recognizer(SherpaApi api, const SherpaOnnxOfflineRecognizer* handle, RecognizerKind kind)
      : api_(std::move(api)), handle_(handle), kind_(kind) {}
  ~Recognizer();
  Recognizer(const Recognizer&) = delete;
  Recognizer& operator=(const Recognizer&) = delete;

  const SherpaApi& api() const { return api_; }
  const SherpaOnnxOfflineRecognizer* handle() const { return handle_; }
  RecognizerKind kind() const { return kind_; }

 private:
  SherpaApi api_;
  const SherpaOnnxOfflineRecognizer* handle_;
  RecognizerKind kind_;
};

// The NUL-terminated copies of the paths and words handed to sherpa-onnx while a configuration is
// built; they live until the create call has returned.
class CTextHolder {
 public:
  Result<const char*> path(const std::filesystem::path& path);
  Result<const char*> text(std::string_view text);

 private:
  std::vector<std::unique_ptr<std::string>> held_;
};

using Path = std::filesystem::path;

Result<std::unique_ptr<Recognizer>> parakeet_open(SherpaApi api, const std::array<Path, 5>& paths, int threads);
Result<std::unique_ptr<Recognizer>> whisper_open(SherpaApi api, const std::array<Path, 4>& paths,
                                                 std::string_view language, int threads);

}  // namespace durira::speech
