/*
 * Turns the bytes of a subtitle file into UTF-8 and writes such text back. Reading opens the path,
 * loads at most kMaxTextFileBytes and hands the bytes to decode_text, which picks a decoder and
 * then refuses any text with a zero in it. Saving checks the same limit first, clears leftovers
 * and then writes atomically. Failures from the layers below are turned into TextFileError
 * sentences on the way out.
 */
#include "core/project/text_file.h"

#include <array>

#include "core/base/utf8.h"
#include "core/platform/files.h"
#include "core/project/leftovers.h"
#include "core/project/project_files.h"

namespace durira {
namespace {

namespace fs = std::filesystem;

// windows-1252 for the bytes 0x80 to 0x9F, by the WHATWG Encoding Standard; its five unassigned bytes map to the
// C1 controls of the same value.
constexpr std::array<char16_t, 32> kWindows1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Strict UTF-16 after the mark: an odd length or an unpaired surrogate is not text.
Result<std::string, TextFileError> decode_utf16(std::string_view units, bool big_endian) {
  if (units.size() % 2) return fail(TextFileError::not_text());
  // Joins the two bytes at i into one unit: the bytes 31 00 give 0x0031 in little-endian and
  // 0x3100 in big-endian. The caller keeps i + 1 inside the text, which the even length guarantees
  // for even i.
  auto unit = [&](size_t i) {
    auto hi = static_cast<uint8_t>(units[big_endian ? i : i + 1]);
    auto lo = static_cast<uint8_t>(units[big_endian ? i + 1 : i]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  std::string text;
  text.reserve(units.size());
  for (size_t i = 0; i < units.size(); i += 2) {
    char32_t c = unit(i);
    // A low surrogate met here has no high one before it, since the second half of a pair is
    // skipped below.
    if (c >= 0xDC00 && c <= 0xDFFF) return fail(TextFileError::not_text());
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 2 >= units.size()) return fail(TextFileError::not_text());
      char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return fail(TextFileError::not_text());
      // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    utf8::append(text, c);
  }
  return text;
}

// Cannot fail, as each of the 256 byte values has a character; that is why it comes last among the
// decoders.
std::string decode_windows_1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char byte : bytes) {
    auto b = static_cast<uint8_t>(byte);
    // Outside 0x80 to 0x9F the byte is its own code point: 0xE9 becomes U+00E9, while 0x80 is
    // looked up and becomes U+20AC.
    utf8::append(text, b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : b);
  }
  return text;
}

Result<std::string, TextFileError> decode_marked_or_plain(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    std::string_view rest = bytes.substr(3);
    // The mark has settled the encoding, so invalid bytes after it are refused instead of being
    // tried as windows-1252.
    if (!utf8::is_valid(rest)) return fail(TextFileError::not_text());
    return std::string(rest);
  }
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), true);
  // This must come before windows-1252, which accepts any bytes and would turn C3 A9 into two
  // characters.
  if (utf8::is_valid(bytes)) return std::string(bytes);
  return decode_windows_1252(bytes);
}

}  // namespace

TextFileError TextFileError::too_large(uint64_t count) {
  return {Kind::TooLarge, "the file is " + std::to_string(count) + " bytes, more than a subtitle file can be"};
}

TextFileError TextFileError::not_text() { return {Kind::NotText, "the file is not a text file"}; }

TextFileError TextFileError::message(std::string sentence) { return {Kind::Message, std::move(sentence)}; }

Result<std::string, TextFileError> decode_text(std::string_view bytes) {
  auto text = decode_marked_or_plain(bytes);
  // Looking at the decoded text rather than the bytes matters for UTF-16, where plain letters have
  // a zero byte each. UTF-16 without a mark is mostly caught here, as those zeros survive the
  // other decoders.
  if (text.ok() && text->find('\0') != std::string::npos) return fail(TextFileError::not_text());
  return text;
}

Result<std::string, TextFileError> read_text_file(const fs::path& path) {
  using Step = platform::BoundedReadError::Step;
  // A FIFO or a device under a subtitle's name is refused at once instead of waited on.
  auto file = open_project_file(path);
  if (!file.ok()) return fail(TextFileError::message(ProjectFolderError::io("open", path, file.error()).text()));
  auto bytes = platform::read_whole(file->get(), kMaxTextFileBytes);
  if (!bytes.ok()) {
    const auto& error = bytes.error();
    if (error.step == Step::TooLarge) return fail(TextFileError::too_large(error.size));
    return fail(TextFileError::message(ProjectFolderError::io("read", path, error.os).text()));
  }
  return decode_text(*bytes);
}

Status<TextFileError> save_text_file(const fs::path& path, std::string_view text) {
  // Being first, this refuses an oversized text before the folder is swept or written to.
  if (text.size() > kMaxTextFileBytes) return fail(TextFileError::too_large(text.size()));
  // What a killed run left of its saves into this folder goes first.
  sweep_leftovers_beside(path);
  if (auto saved = write_atomically(path, text); !saved.ok()) return fail(TextFileError::message(saved.error().text()));
  return Unit{};
}

}  // namespace durira
