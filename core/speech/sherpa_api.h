// The sherpa-onnx C functions the speech worker calls, bound by name from the runtime folder's
// libraries, which stay loaded while the binding lives.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/base/result.h"
#include "core/speech/runtime.h"
#include "core/speech/sherpa_c.h"

namespace durira::speech {

struct SherpaApi {
  const char* (*SherpaOnnxGetVersionStr)();
  const SherpaOnnxOfflineRecognizer* (*SherpaOnnxCreateOfflineRecognizer)(const SherpaOnnxOfflineRecognizerConfig*);
  void (*SherpaOnnxDestroyOfflineRecognizer)(const SherpaOnnxOfflineRecognizer*);
  const SherpaOnnxOfflineStream* (*SherpaOnnxCreateOfflineStream)(const SherpaOnnxOfflineRecognizer*);
  void (*SherpaOnnxDestroyOfflineStream)(const SherpaOnnxOfflineStream*);
  void (*SherpaOnnxAcceptWaveformOffline)(const SherpaOnnxOfflineStream*, int32_t, const float*, int32_t);
  void (*SherpaOnnxDecodeOfflineStream)(const SherpaOnnxOfflineRecognizer*, const SherpaOnnxOfflineStream*);
  const SherpaOnnxOfflineRecognizerResult* (*SherpaOnnxGetOfflineStreamResult)(const SherpaOnnxOfflineStream*);
  void (*SherpaOnnxDestroyOfflineRecognizerResult)(const SherpaOnnxOfflineRecognizerResult*);
  const SherpaOnnxVoiceActivityDetector* (*SherpaOnnxCreateVoiceActivityDetector)(const SherpaOnnxVadModelConfig*,
                                                                                  float);
  void (*SherpaOnnxDestroyVoiceActivityDetector)(const SherpaOnnxVoiceActivityDetector*);
  void (*SherpaOnnxVoiceActivityDetectorAcceptWaveform)(const SherpaOnnxVoiceActivityDetector*, const float*, int32_t);
  int32_t (*SherpaOnnxVoiceActivityDetectorEmpty)(const SherpaOnnxVoiceActivityDetector*);
  const SherpaOnnxSpeechSegment* (*SherpaOnnxVoiceActivityDetectorFront)(const SherpaOnnxVoiceActivityDetector*);
  void (*SherpaOnnxDestroySpeechSegment)(const SherpaOnnxSpeechSegment*);
  void (*SherpaOnnxVoiceActivityDetectorPop)(const SherpaOnnxVoiceActivityDetector*);
  void (*SherpaOnnxVoiceActivityDetectorFlush)(const SherpaOnnxVoiceActivityDetector*);

  // The two libraries (ONNX Runtime, sherpa-onnx), released when the last holder goes.
  std::shared_ptr<void> onnxruntime;
  std::shared_ptr<void> sherpa;
};

// Verifies the runtime folder, loads ONNX Runtime and then sherpa-onnx from it, binds the
// functions and checks the version.
Result<SherpaApi> sherpa_bind(const std::filesystem::path& runtime_folder, const RuntimeManifest& manifest);

// A version text the worker speaks to: at least 5 bytes, beginning "1.13.".
bool sherpa_version_supported(std::string_view version);

}  // namespace durira::speech
