/* A stand-in for the sherpa-onnx C library with another version or a function left out, for the
   binding's checks: the real library cannot be made to report another version. */
#include <stddef.h>

const char* SherpaOnnxGetVersionStr(void) { return FAKE_VERSION; }
#define FAKE(name) \
  void* name(void) { return NULL; }
FAKE(SherpaOnnxCreateOfflineRecognizer)
FAKE(SherpaOnnxDestroyOfflineRecognizer)
FAKE(SherpaOnnxCreateOfflineStream)
FAKE(SherpaOnnxDestroyOfflineStream)
FAKE(SherpaOnnxAcceptWaveformOffline)
FAKE(SherpaOnnxDecodeOfflineStream)
FAKE(SherpaOnnxGetOfflineStreamResult)
FAKE(SherpaOnnxDestroyOfflineRecognizerResult)
FAKE(SherpaOnnxCreateVoiceActivityDetector)
FAKE(SherpaOnnxDestroyVoiceActivityDetector)
FAKE(SherpaOnnxVoiceActivityDetectorAcceptWaveform)
FAKE(SherpaOnnxVoiceActivityDetectorEmpty)
FAKE(SherpaOnnxVoiceActivityDetectorFront)
FAKE(SherpaOnnxDestroySpeechSegment)
FAKE(SherpaOnnxVoiceActivityDetectorPop)
#ifndef FAKE_WITHOUT_FLUSH
FAKE(SherpaOnnxVoiceActivityDetectorFlush)
#endif
