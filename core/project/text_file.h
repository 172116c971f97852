// Reading text files of at most 16 MiB in the encodings people's subtitle files come in (UTF-8, UTF-16 with a
// byte-order mark, windows-1252), and saving text atomically under the same limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace durira {

inline constexpr uint64_t kMaxTextFileBytes = uint64_t{16} << 20;

class TextFileError {
 public:
  enum class Kind { TooLarge, NotText, Message };

  // "the file is {count} bytes, more than a subtitle file can be"
  static TextFileError too_large(uint64_t count);
  // "the file is not a text file"
  static TextFileError not_text();
  static TextFileError message(std::string sentence);

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }

 private:
  TextFileError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

// The decoded text of a file, as UTF-8.
Result<std::string, TextFileError> read_text_file(const std::filesystem::path& path);

// Bytes to UTF-8 text: a UTF-8 or UTF-16 byte-order mark decides, else UTF-8 when valid, else windows-1252.
// Text holding U+0000 is refused.
Result<std::string, TextFileError> decode_text(std::string_view bytes);

// Writes the text's UTF-8 bytes unchanged, atomically.
Status<TextFileError> save_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace durira
