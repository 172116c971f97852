// The speech runtime: the two native libraries shipped in the program's "speech" folder, checked
// against the manifest built into the program before any worker loads them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace durira::speech {

struct RuntimeFile {
  std::string name;
  std::string sha256;
  uint64_t bytes = 0;
  bool operator==(const RuntimeFile&) const = default;
};

struct RuntimeManifest {
  std::string version;
  std::string commit;
  std::vector<RuntimeFile> files;  // ONNX Runtime first, then the sherpa-onnx C interface
};

// The manifest compiled into this program, made by the build from the files it ships; "null" in a
// build without a speech runtime.
extern const std::string_view kBuiltInRuntimeManifest;

// Nothing for the text "null".
Result<std::optional<RuntimeManifest>> runtime_manifest_parse(std::string_view text);
// Nothing when every listed library is the expected file, else the first failure's sentence.
std::optional<std::string> runtime_verify(const RuntimeManifest& manifest, const std::filesystem::path& folder);
Result<std::string> file_sha256_hex(const std::filesystem::path& path);

}  // namespace durira::speech
