// The part of ONNX Runtime's C interface the voice engine calls, declared by hand: the entry point
// `OrtGetApiBase`, and the function table it hands out, of which only the slots used here are
// named. Every slot's position is fixed by the library's ABI; the table of version 17 is a prefix
// of every later one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace durira::voice::ort {

// These types stay incomplete: callers hold pointers to them and the library alone knows their
// layout. What the library creates goes back through the matching Release slot.
struct OrtStatus;
struct OrtEnv;
struct OrtSession;
struct OrtSessionOptions;
struct OrtValue;
struct OrtMemoryInfo;
struct OrtAllocator;
struct OrtRunOptions;
struct OrtTensorTypeAndShapeInfo;

// The number passed to `GetApi`, which returns null when the loaded library is too old to offer
// that version.
inline constexpr uint32_t kApiVersion = 17;

// The enums have a fixed `int` base so that they pass through the C calls at the width the library
// expects.
enum LoggingLevel : int { kLogVerbose = 0, kLogInfo = 1, kLogWarning = 2, kLogError = 3, kLogFatal = 4 };
// The library may write an element type that has no name here; the `int` base keeps such a value
// representable, so it can be compared and refused.
enum ElementType : int { kFloat = 1, kInt64 = 7 };
enum AllocatorType : int { kDeviceAllocator = 0, kArenaAllocator = 1 };
enum MemType : int { kMemTypeDefault = 0 };

// The table's slots, each a function pointer, by position.
struct OrtApi {
  // An unnamed slot is a plain pointer that holds its place. Removing one would shift each later
  // call onto a different function.
  void* slot0_CreateStatus;
  void* slot1_GetErrorCode;
  // The text belongs to the status, so it has to be copied before `ReleaseStatus`.
  const char* (*GetErrorMessage)(const OrtStatus* status);                        // 2
  // Calls that return a status give null on success; a status that is not null has to be released
  // by the caller.
  OrtStatus* (*CreateEnv)(LoggingLevel level, const char* log_id, OrtEnv** out);  // 3
  // The length of a gap is its last slot minus its first plus one: slots 4 to 6 take 3 pointers.
  void* slots4_6[3];
  OrtStatus* (*CreateSession)(const OrtEnv* env, const char* model_path, const OrtSessionOptions* options,
                              OrtSession** out);  // 7
  void* slot8_CreateSessionFromArray;
  // The names and the values are parallel arrays. An output entry that is null on entry is
  // allocated by the library and is then released with `ReleaseValue`.
  OrtStatus* (*Run)(OrtSession* session, const OrtRunOptions* run_options, const char* const* input_names,
                    const OrtValue* const* inputs, size_t input_count, const char* const* output_names,
                    size_t output_count, OrtValue** outputs);   // 9
  OrtStatus* (*CreateSessionOptions)(OrtSessionOptions** out);  // 10
  void* slots11_23[13];
  OrtStatus* (*SetIntraOpNumThreads)(OrtSessionOptions* options, int threads);  // 24
  OrtStatus* (*SetInterOpNumThreads)(OrtSessionOptions* options, int threads);  // 25
  void* slots26_29[4];
  OrtStatus* (*SessionGetInputCount)(const OrtSession* session, size_t* out);   // 30
  OrtStatus* (*SessionGetOutputCount)(const OrtSession* session, size_t* out);  // 31
  void* slots32_35[4];
  // The name is allocated with the given allocator and has to go back to it through
  // `AllocatorFree`.
  OrtStatus* (*SessionGetInputName)(const OrtSession* session, size_t index, OrtAllocator* allocator,
                                    char** out);  // 36
  OrtStatus* (*SessionGetOutputName)(const OrtSession* session, size_t index, OrtAllocator* allocator,
                                     char** out);  // 37
  void* slots38_48[11];
  // The tensor borrows `data` without copying it, so the buffer must outlive the value.
  // `data_bytes` counts bytes, not elements, while `shape_count` counts dimensions.
  OrtStatus* (*CreateTensorWithDataAsOrtValue)(const OrtMemoryInfo* info, void* data, size_t data_bytes,
                                               const int64_t* shape, size_t shape_count, ElementType type,
                                               OrtValue** out);  // 49
  void* slot50_IsTensor;
  // The pointer leads into the value's own storage and dies with `ReleaseValue`.
  OrtStatus* (*GetTensorMutableData)(OrtValue* value, void** out);  // 51
  void* slots52_59[8];
  OrtStatus* (*GetTensorElementType)(const OrtTensorTypeAndShapeInfo* info, ElementType* out);  // 60
  void* slots61_63[3];
  OrtStatus* (*GetTensorShapeElementCount)(const OrtTensorTypeAndShapeInfo* info, size_t* out);  // 64
  // The caller owns the info object and releases it through slot 99.
  OrtStatus* (*GetTensorTypeAndShape)(const OrtValue* value, OrtTensorTypeAndShapeInfo** out);   // 65
  void* slots66_68[3];
  OrtStatus* (*CreateCpuMemoryInfo)(AllocatorType type, MemType mem_type, OrtMemoryInfo** out);  // 69
  void* slots70_75[6];
  OrtStatus* (*AllocatorFree)(OrtAllocator* allocator, void* pointer);  // 76
  void* slot77_AllocatorGetInfo;
  // The default allocator belongs to the library and is not released by the caller.
  OrtStatus* (*GetAllocatorWithDefaultOptions)(OrtAllocator** out);  // 78
  void* slots79_91[13];
  void (*ReleaseEnv)(OrtEnv*);                // 92
  void (*ReleaseStatus)(OrtStatus*);          // 93
  void (*ReleaseMemoryInfo)(OrtMemoryInfo*);  // 94
  void (*ReleaseSession)(OrtSession*);        // 95
  void (*ReleaseValue)(OrtValue*);            // 96
  void* slots97_98[2];
  void (*ReleaseTensorTypeAndShapeInfo)(OrtTensorTypeAndShapeInfo*);  // 99
  void (*ReleaseSessionOptions)(OrtSessionOptions*);                  // 100
};

struct OrtApiBase {
  const OrtApi* (*GetApi)(uint32_t version);
  const char* (*GetVersionString)();
};

using GetApiBaseFn = const OrtApiBase* (*)();
inline constexpr const char* kGetApiBaseSymbol = "OrtGetApiBase";

// The checks pin slots that follow a gap, where a wrong array length would show: slots 11 to 23
// are 13 pointers, which puts `SetIntraOpNumThreads` at 24. They prove positions, not signatures.
static_assert(offsetof(OrtApi, GetErrorMessage) == 2 * sizeof(void*));
static_assert(offsetof(OrtApi, CreateSession) == 7 * sizeof(void*));
static_assert(offsetof(OrtApi, Run) == 9 * sizeof(void*));
static_assert(offsetof(OrtApi, SetIntraOpNumThreads) == 24 * sizeof(void*));
static_assert(offsetof(OrtApi, SessionGetInputCount) == 30 * sizeof(void*));
static_assert(offsetof(OrtApi, SessionGetInputName) == 36 * sizeof(void*));
static_assert(offsetof(OrtApi, CreateTensorWithDataAsOrtValue) == 49 * sizeof(void*));
static_assert(offsetof(OrtApi, GetTensorElementType) == 60 * sizeof(void*));
static_assert(offsetof(OrtApi, GetTensorShapeElementCount) == 64 * sizeof(void*));
static_assert(offsetof(OrtApi, CreateCpuMemoryInfo) == 69 * sizeof(void*));
static_assert(offsetof(OrtApi, AllocatorFree) == 76 * sizeof(void*));
static_assert(offsetof(OrtApi, GetAllocatorWithDefaultOptions) == 78 * sizeof(void*));
static_assert(offsetof(OrtApi, ReleaseEnv) == 92 * sizeof(void*));
static_assert(offsetof(OrtApi, ReleaseSessionOptions) == 100 * sizeof(void*));

}  // namespace durira::voice::ort
