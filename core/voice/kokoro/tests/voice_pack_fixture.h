// Test support: a voice pack folder of the stand-in Kokoro model, the real CMU dictionary, the
// random-weight letter-to-sound fixture and the 28 real voice files, made once per test process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/media_foundation/tests/media_fixtures.h"
#include "core/speech/runtime.h"

namespace durira::voice::testing {

namespace fs = std::filesystem;
using media::testing::ChildRun;
using media::testing::in_scratch;
using media::testing::run_program;

inline const std::string kRuntime = DURIRA_SPEECH_RUNTIME;

// A whole pack in `folder`; `model` is the stand-in's file name.
inline void make_voice_pack(const fs::path& folder, const std::string& model = "model_uint8.onnx") {
  // The generator script runs once per process however many packs are built; later calls copy from
  // its folder.
  static const std::string models = [] {
    std::string out = in_scratch("kokoro-stand-in");
    ChildRun made = run_program("/usr/bin/python3", {DURIRA_KOKORO_STAND_IN, out});
    EXPECT_EQ(made.exit_code, 0) << "the stand-in model could not be made";
    return out;
  }();
  fs::create_directories(folder / "kokoro");
  // Overwriting lets a test call this again to restore a pack it has damaged; without it
  // `copy_file` would fail on the files already there.
  const auto over = fs::copy_options::overwrite_existing;
  fs::copy_file(fs::path(models) / model, folder / "kokoro/model_uint8.onnx", over);
  fs::copy_file(DURIRA_CMUDICT, folder / "kokoro/cmudict.dict", over);
  fs::copy_file(DURIRA_VOICE_FIXTURES "/g2p_random.npz", folder / "kokoro/g2p_en.npz", over);
  fs::create_directories(folder / "voices");
  fs::copy(DURIRA_KOKORO_VOICES, folder / "voices", fs::copy_options::overwrite_existing | fs::copy_options::recursive);
}

// Built on first use and shared by the whole process. A test that changes files needs its own
// folder from `make_voice_pack`.
inline const std::string& stand_in_voice_pack() {
  static const std::string folder = [] {
    std::string pack = in_scratch("voice-pack");
    make_voice_pack(pack);
    return pack;
  }();
  return folder;
}

inline const speech::RuntimeManifest& built_in_manifest() {
  static const speech::RuntimeManifest manifest = [] {
    // Two things can be missing: the parse may fail, or it may succeed without a manifest, hence
    // the double check and the double dereference.
    auto parsed = speech::runtime_manifest_parse(speech::kBuiltInRuntimeManifest);
    EXPECT_TRUE(parsed && *parsed) << "this build carries no speech runtime";
    return parsed && *parsed ? **parsed : speech::RuntimeManifest{};
  }();
  return manifest;
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole file; its folder must exist. The temporary stream closes at the end of the
// statement, so the bytes are written out before the caller goes on.
inline void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace durira::voice::testing
