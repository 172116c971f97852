// The speech packs: the model files each one holds, their built-in manifests, and the paths at
// which the worker and the voice engine find them inside a pack folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/result.h"

namespace durira::speech {

enum class SpeechPack { captions, whisper, voice };

struct ModelFile {
  std::string name;
  std::string version;
  std::string url;
  std::string sha256;
  std::string licence;
  uint64_t size_bytes = 0;
  bool operator==(const ModelFile&) const = default;
};

struct PackEntry {
  ModelFile file;
  std::string relative_path;  // forward slashes
};

// A built-in manifest text and the file's path inside the pack.
using ManifestPair = std::pair<std::string, std::string>;

std::string_view pack_id(SpeechPack pack);
std::string_view pack_display_name(SpeechPack pack);

extern const std::array<std::string_view, 28> KOKORO_VOICES;

Result<ModelFile> read_model_file(std::string_view manifest_text);
std::vector<ManifestPair> pack_manifests(SpeechPack pack);
Result<std::vector<PackEntry>> pack_files_from(const std::vector<ManifestPair>& manifests);
Result<std::vector<PackEntry>> pack_files(SpeechPack pack);
uint64_t pack_total_bytes(const std::vector<PackEntry>& entries);
// False when a file of the pack has no download address or digest in this build.
bool pack_in_this_build(const std::vector<PackEntry>& entries);

using Path = std::filesystem::path;
std::array<Path, 5> captions_pack_paths(const Path& pack_folder);
std::array<Path, 4> whisper_pack_paths(const Path& pack_folder);
std::array<Path, 4> voice_pack_paths(const Path& pack_folder);
std::optional<Path> voice_file_path(const std::array<Path, 4>& voice_paths, std::string_view voice);

}  // namespace durira::speech
