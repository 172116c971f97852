/*
 * Loads the Kokoro speech model through ONNX Runtime's C interface and turns text into audio
 * samples. Loading verifies the runtime's files, opens the library at run time, creates a session
 * and reads the pronunciation data into one engine object. Speaking splits the text into chunks of
 * phoneme ids, runs the model once per chunk with a style row picked by the chunk's length, and
 * joins the samples in order. Voice tables are read on first use and kept in the engine. Failed
 * runtime calls return a status object, which is turned into text and released on the way out.
 */
#include "core/voice/kokoro/kokoro_engine.h"

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

#include "core/base/utf8.h"
#include "core/speech/packs.h"
#include "core/voice/kokoro/ort_c.h"
#include "core/voice/text/chunks.h"

namespace durira::voice {
namespace {

using namespace ort;

constexpr size_t kRowBytes = kStyleWidth * sizeof(float);

// The system libraries ONNX Runtime needs, loaded from the system first so that its "$ORIGIN"
// search path cannot pick up a file of the same name planted in the speech folder.
constexpr const char* kSystemDependencies[] = {"libc.so.6",       "libm.so.6",     "libdl.so.2",    "librt.so.1",
                                               "libpthread.so.0", "libgcc_s.so.1", "libstdc++.so.6"};

Result<std::string> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::string(std::strerror(errno)));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail(std::string(std::strerror(errno)));
  return bytes;
}

// dlerror gives null when no error is pending and forgets the error once it is read, so this must
// be called once, straight after the failed call.
std::string loader_error() {
  const char* e = ::dlerror();
  return e ? e : "unknown error";
}

// ONNX Runtime's message of a failed call; the status is released.
std::string status_text(const OrtApi* api, OrtStatus* status) {
  // The message belongs to the status, so it is copied before the status is released.
  std::string text = api->GetErrorMessage(status);
  api->ReleaseStatus(status);
  return text;
}

// The function table, bound once per process to the first library asked for.
const OrtApi* bind_api(void* library, std::string& error) {
  static std::mutex lock;
  static const OrtApi* bound = nullptr;
  std::lock_guard hold(lock);
  if (bound) return bound;
  ::dlerror();
  // Any older loader error was cleared just above, so the text reported below belongs to this
  // lookup.
  auto get_base = reinterpret_cast<GetApiBaseFn>(::dlsym(library, kGetApiBaseSymbol));
  if (!get_base) {
    error = loader_error();
    return nullptr;
  }
  const OrtApiBase* base = get_base();
  // GetApi returns null when the library does not offer the wanted interface version; the
  // library's own version then goes into the message.
  const OrtApi* api = base ? base->GetApi(kApiVersion) : nullptr;
  if (!api) {
    const char* version = base && base->GetVersionString ? base->GetVersionString() : "unknown";
    error = std::string("version ") + version + " does not offer its interface version 17";
    return nullptr;
  }
  return bound = api;
}

Result<std::vector<std::string>> input_names(const OrtApi* api, const OrtSession* session) {
  OrtAllocator* allocator = nullptr;
  if (auto* s = api->GetAllocatorWithDefaultOptions(&allocator)) return fail(status_text(api, s));
  size_t count = 0;
  if (auto* s = api->SessionGetInputCount(session, &count)) return fail(status_text(api, s));
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    char* name = nullptr;
    if (auto* s = api->SessionGetInputName(session, i, allocator, &name)) return fail(status_text(api, s));
    names.emplace_back(name);
    // ONNX Runtime allocated the name, so it is copied and then given back to the same allocator.
    api->AllocatorFree(allocator, name);
  }
  return names;
}

// The first output's name; nothing when the model has none.
Result<std::optional<std::string>> first_output_name(const OrtApi* api, const OrtSession* session) {
  OrtAllocator* allocator = nullptr;
  if (auto* s = api->GetAllocatorWithDefaultOptions(&allocator)) return fail(status_text(api, s));
  size_t count = 0;
  if (auto* s = api->SessionGetOutputCount(session, &count)) return fail(status_text(api, s));
  // A model without outputs is not a failed call, so this is a success holding nothing;
  // voice_engine_load then rejects the model.
  if (count == 0) return std::optional<std::string>();
  char* name = nullptr;
  if (auto* s = api->SessionGetOutputName(session, 0, allocator, &name)) return fail(status_text(api, s));
  std::optional<std::string> out(name);
  api->AllocatorFree(allocator, name);
  return out;
}

// The order of the names does not matter, because say_piece hands each value over together with
// its name. Further inputs are not rejected here.
bool kokoro_inputs(const std::vector<std::string>& names) {
  for (std::string_view wanted : {"input_ids", "style", "speed"})
    if (std::find(names.begin(), names.end(), wanted) == names.end()) return false;
  return true;
}

// Owns the values one model call makes.
struct Values {
  const OrtApi* api;
  // Slots start as null and are filled as calls succeed, so an early return releases exactly the
  // values made so far.
  std::vector<OrtValue*> held;
  ~Values() {
    for (OrtValue* v : held)
      if (v) api->ReleaseValue(v);
  }
};

// One piece through the model: its samples appended to `samples`.
Status<> say_piece(VoiceEngine& engine, std::span<const int64_t> ids, std::span<const float> style, float speed,
                   std::vector<float>& samples) {
  const OrtApi* api = engine.api;
  // The tensors below use these buffers in place and do not copy them. They are declared before
  // the values, so they outlive the run and are destroyed after the tensors that point at them.
  std::vector<int64_t> input_ids = model_input_ids(ids);
  std::vector<float> style_values(style.begin(), style.end());
  float speed_value = speed;
  // The leading 1 is the batch: a piece of 3 ids becomes 5 with the zeros at its ends, so its
  // shape is 1 by 5.
  const int64_t ids_shape[] = {1, int64_t(input_ids.size())};
  const int64_t style_shape[] = {1, int64_t(kStyleWidth)};
  const int64_t speed_shape[] = {1};
  // Slots 0 to 2 hold the inputs and slot 3 the output.
  Values values{api, {nullptr, nullptr, nullptr, nullptr}};
  if (auto* s = api->CreateTensorWithDataAsOrtValue(engine.memory, input_ids.data(), input_ids.size() * sizeof(int64_t),
                                                    ids_shape, 2, kInt64, &values.held[0]))
    return fail(status_text(api, s));
  if (auto* s =
          api->CreateTensorWithDataAsOrtValue(engine.memory, style_values.data(), style_values.size() * sizeof(float),
                                              style_shape, 2, kFloat, &values.held[1]))
    return fail(status_text(api, s));
  if (auto* s = api->CreateTensorWithDataAsOrtValue(engine.memory, &speed_value, sizeof(float), speed_shape, 1, kFloat,
                                                    &values.held[2]))
    return fail(status_text(api, s));
  const char* names[] = {"input_ids", "style", "speed"};
  const OrtValue* inputs[] = {values.held[0], values.held[1], values.held[2]};
  const char* output_names[] = {engine.output_name.c_str()};
  // The output slot is still null, which makes ONNX Runtime allocate the tensor itself; the number
  // of samples is not known before the run.
  if (auto* s = api->Run(engine.session, nullptr, names, inputs, 3, output_names, 1, &values.held[3]))
    return fail(status_text(api, s));
  OrtTensorTypeAndShapeInfo* info = nullptr;
  if (auto* s = api->GetTensorTypeAndShape(values.held[3], &info)) return fail(status_text(api, s));
  ElementType type{};
  size_t count = 0;
  // The second call is made only if the first succeeded, and a failure is returned only after the
  // shape information is released, so no path leaks it.
  OrtStatus* s = api->GetTensorElementType(info, &type);
  if (!s) s = api->GetTensorShapeElementCount(info, &count);
  api->ReleaseTensorTypeAndShapeInfo(info);
  if (s) return fail(status_text(api, s));
  // This must come before the data is read, because the pointer below is cast to float without any
  // conversion.
  if (type != kFloat) return fail("the model's output is not a tensor of float32 numbers");
  void* data = nullptr;
  if (auto* s = api->GetTensorMutableData(values.held[3], &data)) return fail(status_text(api, s));
  const float* floats = static_cast<const float*>(data);
  // The samples are copied because the tensor is released on return. They follow directly on those
  // of the earlier pieces, with no pause added.
  samples.insert(samples.end(), floats, floats + count);
  return ok();
}

}  // namespace

// Also runs for an engine whose loading stopped halfway, so each part is checked for null. The
// session is released before the environment it was created in. The library handle is a member and
// is let go only after this body, so the functions called here are still loaded.
VoiceEngine::~VoiceEngine() {
  if (!api) return;
  if (memory) api->ReleaseMemoryInfo(memory);
  if (session) api->ReleaseSession(session);
  if (env) api->ReleaseEnv(env);
}

// Accepts only a whole number of rows and at least one, which style_row relies on. The bytes are
// taken as little-endian floats without conversion, hence the assertion, and copied because a
// string's bytes need not be aligned for float.
Result<std::vector<float>> read_voice_table(std::string_view bytes) {
  if (bytes.empty() || bytes.size() % kRowBytes != 0)
    return fail("a voice is rows of " + std::to_string(kStyleWidth) + " numbers, not " + std::to_string(bytes.size()) +
                " bytes");
  static_assert(std::endian::native == std::endian::little);
  std::vector<float> table(bytes.size() / sizeof(float));
  std::memcpy(table.data(), bytes.data(), bytes.size());
  return table;
}

// Picks the row whose index is the number of ids, and the last row for longer pieces: with 3 rows,
// 1 id gives row 1, while 2 ids and 10 ids both give row 2. The table must have a row, since rows
// - 1 would wrap around at zero.
std::span<const float> style_row(const std::vector<float>& table, size_t ids) {
  const size_t rows = table.size() / kStyleWidth;
  const size_t row = std::min(ids, rows - 1);
  return std::span<const float>(table).subspan(row * kStyleWidth, kStyleWidth);
}

// Puts a 0 at both ends, so 5, 9 becomes 0, 5, 9, 0. The style row is chosen by the length without
// these two.
std::vector<int64_t> model_input_ids(std::span<const int64_t> ids) {
  std::vector<int64_t> out;
  out.reserve(ids.size() + 2);
  out.push_back(0);
  out.insert(out.end(), ids.begin(), ids.end());
  out.push_back(0);
  return out;
}

// Writes the shortest digits that read back as the same number, with no exponent: 2.5 gives "2.5"
// and 3.0 gives "3". The buffer fits any double, as the largest has 309 digits before the point
// and the smallest need fewer than 330 characters.
std::string plain_number(double value) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "?";
  return std::string(buffer, end);
}

std::string speed_error(double speed) { return "a voice speaks at 0.5 to 2 times, not " + plain_number(speed); }

// A speed that is not a number fails both comparisons and is refused.
bool speed_allowed(double speed) { return speed >= kSlowest && speed <= kFastest; }

Result<std::unique_ptr<VoiceEngine>> voice_engine_load(const std::filesystem::path& given_folder,
                                                       const speech::RuntimeManifest& manifest,
                                                       const VoicePackPaths& paths, int threads) {
  // A name without a slash would send the loader searching the system's folders, not this one.
  std::error_code error_code;
  auto runtime_folder = std::filesystem::absolute(given_folder.empty() ? "." : given_folder, error_code);
  if (error_code) return fail("Durira's speech folder cannot be found: " + error_code.message());
  // The files are verified before any is opened, because dlopen already runs a library's start-up
  // code.
  if (auto problem = speech::runtime_verify(manifest, runtime_folder)) return fail(*problem);
  if (manifest.files.empty()) return fail("the speech runtime's manifest names no library");
  const std::string& library_name = manifest.files[0].name;
  // The handles are not closed, so these libraries stay loaded. One that cannot be opened is
  // passed over here; if the runtime needs it, the next dlopen reports the failure.
  for (const char* dependency : kSystemDependencies) ::dlopen(dependency, RTLD_NOW | RTLD_GLOBAL);
  // RTLD_NOW resolves the library's functions at once, so a missing one fails here with a message
  // and not in the middle of speaking. RTLD_LOCAL keeps its symbols from being used by libraries
  // loaded later.
  void* handle = ::dlopen((runtime_folder / library_name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return fail(library_name + " could not be loaded: " + loader_error());
  auto engine = std::make_unique<VoiceEngine>();
  // The engine owns the handle from here on, so each later return on failure also closes the
  // library.
  engine->library = std::shared_ptr<void>(handle, [](void* h) { ::dlclose(h); });
  std::string error;
  const OrtApi* api = bind_api(handle, error);
  if (!api) return fail("ONNX Runtime could not be loaded: " + error);
  engine->api = api;
  if (auto* s = api->CreateEnv(kLogError, "durira-voice", &engine->env))
    return fail("ONNX Runtime could not start: " + status_text(api, s));
  if (auto* s = api->CreateCpuMemoryInfo(kArenaAllocator, kMemTypeDefault, &engine->memory))
    return fail("ONNX Runtime could not start: " + status_text(api, s));

  OrtSessionOptions* options = nullptr;
  if (auto* s = api->CreateSessionOptions(&options))
    return fail("Kokoro's model could not be loaded: " + status_text(api, s));
  // The thread count applies within a single operator, while operators run one after another. Each
  // step runs only if the last one succeeded, so the options are released in one place whatever
  // happens.
  OrtStatus* s = api->SetIntraOpNumThreads(options, threads);
  if (!s) s = api->SetInterOpNumThreads(options, 1);
  // The paths are used by position: 0 is the model, 1 the pronouncing dictionary, 2 the checkpoint
  // for guessing words and 3 the folder of voices.
  if (!s) s = api->CreateSession(engine->env, paths[0].c_str(), options, &engine->session);
  api->ReleaseSessionOptions(options);
  if (s) return fail("Kokoro's model could not be loaded: " + status_text(api, s));
  auto inputs = input_names(api, engine->session);
  if (!inputs) return fail("Kokoro's model could not be loaded: " + inputs.error());
  auto output = first_output_name(api, engine->session);
  if (!output) return fail("Kokoro's model could not be loaded: " + output.error());
  if (!kokoro_inputs(*inputs) || !*output) return fail("the voice pack's model is not Kokoro's");
  engine->output_name = std::move(**output);

  auto dictionary_text = read_bytes(paths[1]);
  if (!dictionary_text) return fail("CMUdict could not be read: " + dictionary_text.error());
  engine->dictionary = parse_cmudict(utf8::repair(*dictionary_text));
  if (engine->dictionary.empty()) return fail("the voice pack's CMUdict has no words");
  auto checkpoint = read_bytes(paths[2]);
  if (!checkpoint) return fail("g2p_en's model could not be read: " + checkpoint.error());
  auto g2p = load_g2p_checkpoint(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(checkpoint->data()), checkpoint->size()));
  if (!g2p) return fail(g2p.error());
  engine->g2p = std::move(*g2p);
  engine->voices_folder = paths[3];
  return engine;
}

// The speed and the voice are checked before any text is processed. Calls on one engine must take
// turns, because the voice cache is filled here without a lock.
Result<Spoken> voice_engine_say(VoiceEngine& engine, std::string_view text, std::string_view voice, double speed,
                                const ProgressSink& progress) {
  if (!speed_allowed(speed)) return fail(speed_error(speed));
  // A voice's file is read once per engine. Only a valid table is stored, so a voice that failed
  // to load is tried again on the next call.
  auto cached = engine.voice_cache.find(voice);
  if (cached == engine.voice_cache.end()) {
    // The lookup takes the pack's four paths, of which the engine keeps only the folder of voices,
    // so the others are left blank.
    const std::array<std::filesystem::path, 4> paths{{{}, {}, {}, engine.voices_folder}};
    auto path = speech::voice_file_path(paths, voice);
    if (!path) return fail("the voice pack has no voice \"" + std::string(voice) + "\"");
    auto bytes = read_bytes(*path);
    if (!bytes) return fail("the voice could not be read: " + bytes.error());
    auto table = read_voice_table(*bytes);
    if (!table) return fail(table.error());
    cached = engine.voice_cache.emplace(std::string(voice), std::move(*table)).first;
  }
  const std::vector<float>& table = cached->second;
  PhonemeContext context{engine.dictionary, &engine.g2p};
  ChunkedText chunked = kokoro_chunks(context, text);
  if (chunked.chunks.empty()) return fail("the text has nothing in it to say");
  Spoken spoken;
  spoken.guessed = std::move(chunked.guessed);
  const size_t pieces = chunked.chunks.size();
  for (size_t i = 0; i < pieces; ++i) {
    const auto& ids = chunked.chunks[i].ids;
    // Each piece gets the style row for its own length, so pieces of one text may use different
    // rows of the same voice.
    auto said = say_piece(engine, ids, style_row(table, ids.size()), static_cast<float>(speed), spoken.samples);
    // One failed piece fails the whole call and drops the samples made so far, even if progress
    // was already reported.
    if (!said) return fail("Kokoro could not say a piece of the text: " + said.error());
    // Reported after a piece is done, so 4 pieces give 0.25, 0.5, 0.75 and 1. The callback may be
    // left empty.
    if (progress) progress(double(i + 1) / double(pieces));
  }
  return spoken;
}

}  // namespace durira::voice
