// Whether a pack file is present and good, judged by the receipt written beside it after its
// digest was checked, without reading the file itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/speech/packs.h"

namespace durira::speech {

struct Receipt {
  std::string sha256;
  uint64_t size = 0;
  unsigned __int128 modified = 0;  // nanoseconds since 1970; 0 when no time was available
  bool operator==(const Receipt&) const = default;
};

std::string receipt_json(const Receipt& receipt);
Result<Receipt> read_receipt(std::string_view text);

// The receipt's path: the file's path with ".checked" appended.
std::filesystem::path receipt_path(const std::filesystem::path& file);

bool model_file_ready(const ModelFile& file, const std::filesystem::path& path);
uint64_t model_file_held(const ModelFile& file, const std::filesystem::path& path);

// The file's last-modification time in nanoseconds since 1970, or nothing before 1970 or when it
// cannot be read.
std::optional<unsigned __int128> modified_nanoseconds(const std::filesystem::path& path);

}  // namespace durira::speech
