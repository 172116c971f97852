/*
 * Turns a speech folder and its manifest into a table of callable C functions. The folder's files
 * are checked against the manifest first, then the system dependencies and the two libraries are
 * loaded, the functions are looked up by name, and the library is asked for its version. A failed
 * check, library load or lookup ends the work with its own message. The library handles sit in the
 * same struct as the function pointers, so a copy of the struct keeps the code behind its pointers
 * loaded.
 */
#include "core/speech/sherpa_api.h"

#include <dlfcn.h>

#include "core/base/utf8.h"

namespace durira::speech {

namespace {

// The system libraries the runtime's two libraries need, loaded from the system first so that
// their "$ORIGIN" search path cannot pick up a file of the same name planted in the speech folder.
constexpr const char* kSystemDependencies[] = {"libc.so.6",       "libm.so.6",     "libdl.so.2",    "librt.so.1",
                                               "libpthread.so.0", "libgcc_s.so.1", "libstdc++.so.6"};

// dlerror clears its message when read, so call this once, straight after the call that failed.
std::string loader_error() {
  const char* e = ::dlerror();
  return e ? e : "unknown error";
}

// A shared_ptr runs its deleter even for a null pointer, hence the test before dlclose.
std::shared_ptr<void> holder(void* handle) {
  return std::shared_ptr<void>(handle, [](void* h) {
    if (h) ::dlclose(h);
  });
}

// The older message is dropped before the lookup, so the one reported belongs to this name. The
// cast trusts the type of the field: a signature that differs from the library's is not noticed
// here.
template <class F>
bool bind(void* library, const char* name, F& out, std::string& error) {
  ::dlerror();
  void* symbol = ::dlsym(library, name);
  if (!symbol) {
    error = loader_error();
    return false;
  }
  out = reinterpret_cast<F>(symbol);
  return true;
}

}  // namespace

// "1.13.8" passes; "1.13" is too short, and "1.130.0" fails because its fifth byte is "0", not a
// dot.
bool sherpa_version_supported(std::string_view version) { return version.size() >= 5 && version.starts_with("1.13."); }

Result<SherpaApi> sherpa_bind(const std::filesystem::path& given_folder, const RuntimeManifest& manifest) {
  // A name without a slash would send the loader searching the system's folders, not this one.
  std::error_code error_code;
  auto runtime_folder = std::filesystem::absolute(given_folder.empty() ? "." : given_folder, error_code);
  if (error_code) return fail("Durira's speech folder cannot be found: " + error_code.message());
  // Must come before the first dlopen of these files, since loading a library already runs its
  // initialisers.
  if (auto problem = runtime_verify(manifest, runtime_folder)) return fail(*problem);
  if (manifest.files.size() != 2) return fail("the speech runtime's manifest must name two libraries");
  // Kept loaded for the process's life, like the libraries that need them.
  for (const char* dependency : kSystemDependencies) ::dlopen(dependency, RTLD_NOW | RTLD_GLOBAL);
  SherpaApi api{};
  // Paired with the manifest by position: its first file becomes onnxruntime, its second sherpa.
  // Members are destroyed in reverse order, so sherpa is let go before onnxruntime.
  std::shared_ptr<void>* handles[] = {&api.onnxruntime, &api.sherpa};
  for (size_t i = 0; i < 2; ++i) {
    auto path = runtime_folder / manifest.files[i].name;
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return fail(manifest.files[i].name + " could not be loaded: " + loader_error());
    *handles[i] = holder(handle);
  }
  void* lib = api.sherpa.get();
  std::string error;
  // The chain stops at the first name not found, so the error is about that one.
  bool bound =
      bind(lib, "SherpaOnnxGetVersionStr", api.SherpaOnnxGetVersionStr, error) &&
      bind(lib, "SherpaOnnxCreateOfflineRecognizer", api.SherpaOnnxCreateOfflineRecognizer, error) &&
      bind(lib, "SherpaOnnxDestroyOfflineRecognizer", api.SherpaOnnxDestroyOfflineRecognizer, error) &&
      bind(lib, "SherpaOnnxCreateOfflineStream", api.SherpaOnnxCreateOfflineStream, error) &&
      bind(lib, "SherpaOnnxDestroyOfflineStream", api.SherpaOnnxDestroyOfflineStream, error) &&
      bind(lib, "SherpaOnnxAcceptWaveformOffline", api.SherpaOnnxAcceptWaveformOffline, error) &&
      bind(lib, "SherpaOnnxDecodeOfflineStream", api.SherpaOnnxDecodeOfflineStream, error) &&
      bind(lib, "SherpaOnnxGetOfflineStreamResult", api.SherpaOnnxGetOfflineStreamResult, error) &&
      bind(lib, "SherpaOnnxDestroyOfflineRecognizerResult", api.SherpaOnnxDestroyOfflineRecognizerResult, error) &&
      bind(lib, "SherpaOnnxCreateVoiceActivityDetector", api.SherpaOnnxCreateVoiceActivityDetector, error) &&
      bind(lib, "SherpaOnnxDestroyVoiceActivityDetector", api.SherpaOnnxDestroyVoiceActivityDetector, error) &&
      bind(lib, "SherpaOnnxVoiceActivityDetectorAcceptWaveform", api.SherpaOnnxVoiceActivityDetectorAcceptWaveform,
           error) &&
      bind(lib, "SherpaOnnxVoiceActivityDetectorEmpty", api.SherpaOnnxVoiceActivityDetectorEmpty, error) &&
      bind(lib, "SherpaOnnxVoiceActivityDetectorFront", api.SherpaOnnxVoiceActivityDetectorFront, error) &&
      bind(lib, "SherpaOnnxDestroySpeechSegment", api.SherpaOnnxDestroySpeechSegment, error) &&
      bind(lib, "SherpaOnnxVoiceActivityDetectorPop", api.SherpaOnnxVoiceActivityDetectorPop, error) &&
      bind(lib, "SherpaOnnxVoiceActivityDetectorFlush", api.SherpaOnnxVoiceActivityDetectorFlush, error);
  if (!bound) return fail("sherpa-onnx is missing a function: " + error);
  // A null version becomes an empty text, which the check refuses.
  const char* raw = api.SherpaOnnxGetVersionStr();
  std::string version = utf8::repair(raw ? raw : "");
  if (!sherpa_version_supported(version))
    return fail("sherpa-onnx " + version + " was loaded, but Durira speaks to 1.13.x");
  return api;
}

}  // namespace durira::speech
