/*
 * Decides whether a model file can be used by comparing its size and modification time with a
 * small JSON receipt beside it, which spares hashing a large file again. The receipt must also
 * agree with the manifest entry, so a new digest or size in the manifest makes an old receipt
 * worthless. Where a file is not ready, the length of its partial download tells how much is
 * already held.
 */
#include "core/speech/receipts.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/speech/json_reading.h"

namespace durira::speech {

namespace {

// std::to_string has no 128-bit form. Digits come out lowest first and are put in front: 120 grows
// as "0", "20", "120". Zero would skip the loop and give an empty string.
std::string u128_text(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string digits;
  while (v) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return digits;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace

std::string receipt_json(const Receipt& r) {
  // The digest is written without escaping, so it must hold no quote or backslash.
  return "{\"sha256\":\"" + r.sha256 + "\",\"size\":" + std::to_string(r.size) +
         ",\"modified\":" + u128_text(r.modified) + "}";
}

Result<Receipt> read_receipt(std::string_view text) {
  ASSIGN_OR_RETURN(auto value, read_json_value(text));
  if (!value.is_object()) return fail("invalid type: expected a receipt object");
  RecordFields r(value, {"sha256", "size", "modified"});
  ASSIGN_OR_RETURN(auto sha, r.text("sha256"));
  ASSIGN_OR_RETURN(auto size, r.whole("size"));
  ASSIGN_OR_RETURN(auto modified, r.whole128("modified"));
  return Receipt{sha, size, modified};
}

std::filesystem::path receipt_path(const std::filesystem::path& file) {
  auto p = file;
  p += ".checked";
  return p;
}

std::optional<unsigned __int128> modified_nanoseconds(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  // Widened before multiplying, so the product is formed in 128 bits: 5 s and 7 ns give
  // 5000000007.
  return static_cast<unsigned __int128>(st.st_mtim.tv_sec) * 1000000000u + static_cast<unsigned>(st.st_mtim.tv_nsec);
}

// Any failure along the way means not ready. The time must match to the nanosecond, so rewriting
// or touching the file voids its receipt even at the same length.
bool model_file_ready(const ModelFile& file, const std::filesystem::path& path) {
  auto text = read_small_file(receipt_path(path));
  if (!text) return false;
  auto receipt = read_receipt(*text);
  if (!receipt || receipt->sha256 != file.sha256 || receipt->size != file.size_bytes) return false;
  std::error_code error;
  auto length = std::filesystem::file_size(path, error);
  if (error || length != file.size_bytes) return false;
  auto modified = modified_nanoseconds(path);
  return modified && *modified == receipt->modified;
}

uint64_t model_file_held(const ModelFile& file, const std::filesystem::path& path) {
  if (model_file_ready(file, path)) return file.size_bytes;
  auto part = path;
  part += ".part";
  std::error_code error;
  auto length = std::filesystem::file_size(part, error);
  if (error) return 0;
  // Capped so that progress cannot pass the whole: for a 100-byte file, a part of 40 counts 40 and
  // one of 130 counts 100.
  return std::min<uint64_t>(length, file.size_bytes);
}

}  // namespace durira::speech
