// Declarations of the part of the sherpa-onnx 1.13 C interface the speech worker calls, in the
// library's own order and layout (the runtime package ships no header). The tests prove them
// against the real library.
#pragma once

#include <cstdint>

extern "C" {

// The model structs from here on are embedded by value in SherpaOnnxOfflineModelConfig, so a field
// added, dropped or moved in one of them also shifts what follows it there. Nothing checks this
// when compiling: the library would simply read the wrong bytes.
struct SherpaOnnxOfflineTransducerModelConfig {
  const char* encoder;
  const char* decoder;
  const char* joiner;
};
struct SherpaOnnxOfflineParaformerModelConfig {
  const char* model;
};
struct SherpaOnnxOfflineNemoEncDecCtcModelConfig {
  const char* model;
};
// With 8-byte pointers, the four pointers take 32 bytes and the three integers 12; the 44 are
// padded to 48.
struct SherpaOnnxOfflineWhisperModelConfig {
  const char* encoder;
  const char* decoder;
  const char* language;
  const char* task;
  int32_t tail_paddings;
  int32_t enable_token_timestamps;
  int32_t enable_segment_timestamps;
};
struct SherpaOnnxOfflineCanaryModelConfig {
  const char* encoder;
  const char* decoder;
  const char* src_lang;
  const char* tgt_lang;
  int32_t use_pnc;
};
struct SherpaOnnxOfflineFireRedAsrModelConfig {
  const char* encoder;
  const char* decoder;
};
struct SherpaOnnxOfflineFireRedAsrCtcModelConfig {
  const char* model;
};
struct SherpaOnnxOfflineMoonshineModelConfig {
  const char* preprocessor;
  const char* encoder;
  const char* uncached_decoder;
  const char* cached_decoder;
  const char* merged_decoder;
};
struct SherpaOnnxOfflineTdnnModelConfig {
  const char* model;
};
struct SherpaOnnxOfflineLMConfig {
  const char* model;
  float scale;
};
struct SherpaOnnxOfflineSenseVoiceModelConfig {
  const char* model;
  const char* language;
  int32_t use_itn;
};
struct SherpaOnnxOfflineDolphinModelConfig {
  const char* model;
};
struct SherpaOnnxOfflineZipformerCtcModelConfig {
  const char* model;
};
struct SherpaOnnxOfflineWenetCtcModelConfig {
  const char* model;
};
struct SherpaOnnxOfflineOmnilingualAsrCtcModelConfig {
  const char* model;
};
// Numbers and pointers are mixed here, so the order also decides the padding. With 8-byte
// pointers, language is at 64 and itn at 72, then 4 unused bytes put hotwords at 80.
struct SherpaOnnxOfflineFunASRNanoModelConfig {
  const char* encoder_adaptor;
  const char* llm;
  const char* embedding;
  const char* tokenizer;
  const char* system_prompt;
  const char* user_prompt;
  int32_t max_new_tokens;
  float temperature;
  float top_p;
  int32_t seed;
  const char* language;
  int32_t itn;
  const char* hotwords;
};
struct SherpaOnnxOfflineMedAsrCtcModelConfig {
  const char* model;
};

// Plain fields stand between the nested structs and must stay there. With 8-byte pointers, the
// first five structs take 24 + 8 + 8 + 48 + 8 bytes, which puts tokens at 96 and num_threads at
// 104.
struct SherpaOnnxOfflineModelConfig {
  SherpaOnnxOfflineTransducerModelConfig transducer;
  SherpaOnnxOfflineParaformerModelConfig paraformer;
  SherpaOnnxOfflineNemoEncDecCtcModelConfig nemo_ctc;
  SherpaOnnxOfflineWhisperModelConfig whisper;
  SherpaOnnxOfflineTdnnModelConfig tdnn;
  const char* tokens;
  int32_t num_threads;
  int32_t debug;
  const char* provider;
  const char* model_type;
  const char* modeling_unit;
  const char* bpe_vocab;
  const char* telespeech_ctc;
  SherpaOnnxOfflineSenseVoiceModelConfig sense_voice;
  SherpaOnnxOfflineMoonshineModelConfig moonshine;
  SherpaOnnxOfflineFireRedAsrModelConfig fire_red_asr;
  SherpaOnnxOfflineDolphinModelConfig dolphin;
  SherpaOnnxOfflineZipformerCtcModelConfig zipformer_ctc;
  SherpaOnnxOfflineCanaryModelConfig canary;
  SherpaOnnxOfflineWenetCtcModelConfig wenet_ctc;
  SherpaOnnxOfflineOmnilingualAsrCtcModelConfig omnilingual;
  SherpaOnnxOfflineMedAsrCtcModelConfig medasr;
  SherpaOnnxOfflineFunASRNanoModelConfig funasr_nano;
  SherpaOnnxOfflineFireRedAsrCtcModelConfig fire_red_asr_ctc;
};

struct SherpaOnnxFeatureConfig {
  int32_t sample_rate;
  int32_t feature_dim;
};

struct SherpaOnnxHomophoneReplacerConfig {
  const char* dict_dir;
  const char* lexicon;
  const char* rule_fsts;
};

// The whole configuration is handed over by one pointer to SherpaOnnxCreateOfflineRecognizer. With
// 8-byte pointers, max_active_paths, hotwords_score and blank_penalty are each followed by 4 bytes
// of padding.
struct SherpaOnnxOfflineRecognizerConfig {
  SherpaOnnxFeatureConfig feat_config;
  SherpaOnnxOfflineModelConfig model_config;
  SherpaOnnxOfflineLMConfig lm_config;
  const char* decoding_method;
  int32_t max_active_paths;
  const char* hotwords_file;
  float hotwords_score;
  const char* rule_fsts;
  const char* rule_fars;
  float blank_penalty;
  SherpaOnnxHomophoneReplacerConfig hr;
};

// Declared without a body: the worker only passes pointers to these back to the library, and ends
// each with its own Destroy function, not with delete or free.
struct SherpaOnnxOfflineRecognizer;
struct SherpaOnnxOfflineStream;

// Owned by the library: copy out the texts that are needed before
// SherpaOnnxDestroyOfflineRecognizerResult is called.
struct SherpaOnnxOfflineRecognizerResult {
  const char* text;
  float* timestamps;
  int32_t count;
  const char* tokens;
  const char* const* tokens_arr;
  const char* json;
  const char* lang;
  const char* emotion;
  const char* event;
  float* durations;
  float* ys_log_probs;
  const float* segment_timestamps;
  const float* segment_durations;
  const char* segment_texts;
  const char* const* segment_texts_arr;
  int32_t segment_count;
};

// window_size is an integer between floats of the same width. Swapping it with a neighbour keeps
// the size of the struct but makes the library read a float's bits as an integer.
struct SherpaOnnxSileroVadModelConfig {
  const char* model;
  float threshold;
  float min_silence_duration;
  float min_speech_duration;
  int32_t window_size;
  float max_speech_duration;
};

struct SherpaOnnxTenVadModelConfig {
  const char* model;
  float threshold;
  float min_silence_duration;
  float min_speech_duration;
  int32_t window_size;
  float max_speech_duration;
};

// With 8-byte pointers, silero_vad takes 32 bytes and provider is at 40; debug at 48 is padded, so
// ten_vad begins at 56.
struct SherpaOnnxVadModelConfig {
  SherpaOnnxSileroVadModelConfig silero_vad;
  int32_t sample_rate;
  int32_t num_threads;
  const char* provider;
  int32_t debug;
  SherpaOnnxTenVadModelConfig ten_vad;
};

// Obtained from SherpaOnnxVoiceActivityDetectorFront and given back through
// SherpaOnnxDestroySpeechSegment, so samples must not be kept beyond that.
struct SherpaOnnxSpeechSegment {
  int32_t start;
  float* samples;
  int32_t n;
};

struct SherpaOnnxVoiceActivityDetector;

}  // extern "C"

namespace durira::speech {

// A configuration held with spare zeroed room after it: a library built with fields added at the
// end of a structure then reads zeros there, never the caller's stack.
template <class Config>
struct ZeroTailed {
  // Must stay the first member, so that the address of config is followed by the spare room. This
  // helps only with fields added at the end, up to 1024 bytes of them; a field inserted in the
  // middle still shifts the rest.
  Config config{};
  unsigned char spare[1024]{};
};

}  // namespace durira::speech
