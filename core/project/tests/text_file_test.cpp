/*
 * Exercises decode_text on byte strings held in memory, and read_text_file and save_text_file on
 * files in a scratch folder. The decoding tests walk tables of cases, one for bytes that must
 * become text and one for bytes that must be refused. The file tests then cover the size limit
 * from both sides, an unchanged save, and the exact sentences that failures carry. Those sentences
 * are compared word for word, so rewording an error in the code means changing it here too.
 */
#include "core/project/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>

#include "core/platform/files.h"
#include "core/project/tests/scratch.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

using namespace std::string_literals;

TEST(DecodeText, ChoosesTheEncodingByMarkThenByValidity) {
  // Literals are split after some escapes because \x takes every hex digit that follows, so \xBF1
  // would be read as one number. The s suffix keeps the zero bytes, at which a plain literal would
  // end when it becomes a std::string.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"\xEF\xBB\xBF"
       "1\r\n",
       "1\r\n"},
      {"\xFF\xFE"
       "1\0"s,
       "1"},
      {"\xFE\xFF\0"
       "1"s,
       "1"},
      {"\xFF\xFE", ""},
      {"\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},  // a surrogate pair, little-endian
      {"caf\xE9", "caf\xC3\xA9"},
      {"\x80", "\xE2\x82\xAC"},
      {"\x81", "\xC2\x81"},
      {"\x8D\x8F\x90\x9D", "\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"\x9F\xA0\xFF", "\xC5\xB8\xC2\xA0\xC3\xBF"},
      {"\xEF\xBB", "\xC3\xAF\xC2\xBB"},                          // too short for a UTF-8 mark
      {"caf\xC3\xA9 \xEF\xBB\xBF", "caf\xC3\xA9 \xEF\xBB\xBF"},  // a mark in the middle stays
  };
  for (const auto& [bytes, text] : cases) {
    auto decoded = decode_text(bytes);
    ASSERT_TRUE(decoded.ok()) << bytes;
    EXPECT_EQ(*decoded, text);
  }
}

TEST(DecodeText, RefusesWhatIsNotText) {
  // A UTF-16 mark rules out the fallback to windows-1252 just as a UTF-8 mark does, so broken
  // units after it are refused. The cases with a zero reach the refusal by different decoders, as
  // the check runs on the decoded text.
  const std::string cases[] = {
      "\xEF\xBB\xBF\xFF",  // no windows-1252 after a UTF-8 mark
      "\xFF\xFE"
      "1",                          // odd UTF-16 length
      "\xFF\xFE\x00\xD8"s,          // lone high surrogate
      "\xFE\xFF\xDC\x00"s,          // lone low surrogate
      "\xFF\xFE\x00\xD8\x31\x00"s,  // high surrogate followed by a letter
      "a\0b"s,                      // a zero in UTF-8
      "\xFF\xFE"
      "a\0\0\0"s,    // the unit 0000 in UTF-16
      "caf\xE9\0"s,  // a zero in windows-1252
  };
  for (const auto& bytes : cases) {
    auto decoded = decode_text(bytes);
    ASSERT_FALSE(decoded.ok()) << bytes;
    EXPECT_EQ(decoded.error().kind(), TextFileError::Kind::NotText);
    EXPECT_EQ(decoded.error().text(), "the file is not a text file");
  }
}

TEST(TextFile, ReadsAndSavesUpTo16MiB) {
  ScratchFolder scratch;
  // Exactly 16777216 bytes still passes; the next file, one byte longer, is the smallest that is
  // refused.
  write_file(scratch / "limit.srt", std::string(kMaxTextFileBytes, 'a'));
  auto limit = read_text_file(scratch / "limit.srt");
  ASSERT_TRUE(limit.ok());
  EXPECT_EQ(limit->size(), kMaxTextFileBytes);

  write_file(scratch / "over.srt", std::string(kMaxTextFileBytes + 1, 'a'));
  auto over = read_text_file(scratch / "over.srt");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().kind(), TextFileError::Kind::TooLarge);
  EXPECT_EQ(over.error().text(), "the file is 16777217 bytes, more than a subtitle file can be");

  auto too_long = save_text_file(scratch / "saved.srt", std::string(kMaxTextFileBytes + 1, 'b'));
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error().text(), "the file is 16777217 bytes, more than a subtitle file can be");
  // The size is checked before anything is written, so a refused save leaves no file behind.
  EXPECT_FALSE(fs::exists(scratch / "saved.srt"));

  ASSERT_TRUE(save_text_file(scratch / "saved.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nH\xC3\xA9\r\n").ok());
  // The CRLF line ends and the two bytes of the accented letter come back as they were given.
  EXPECT_EQ(read_file(scratch / "saved.srt"), "1\r\n00:00:01,000 --> 00:00:02,000\r\nH\xC3\xA9\r\n");
  write_file(scratch / "latin.srt", "caf\xE9");
  EXPECT_EQ(*read_text_file(scratch / "latin.srt"), "caf\xC3\xA9");
}

TEST(TextFile, ReportsOpenAndSaveFailuresAsSentences) {
  ScratchFolder scratch;
  auto missing = read_text_file(scratch / "missing.vtt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), TextFileError::Kind::Message);
  EXPECT_EQ(missing.error().text(),
            "could not open " + (scratch / "missing.vtt").string() + ": No such file or directory (os error 2)");

  // What is not a regular file is refused without waiting: a FIFO nobody writes to, a folder.
  const fs::path fifo = scratch / "cues.srt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(scratch / "folder.srt");
  for (const fs::path& path : {fifo, scratch / "folder.srt"}) {
    // The read runs on its own thread so that a blocked open shows up as a failed expectation. The
    // future of std::async waits for its thread when destroyed, so a stuck read would otherwise
    // hang the test at the end of the loop body.
    auto reading = std::async(std::launch::async, [&] { return read_text_file(path); });
    const bool answered = reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A read stuck waiting for a writer is let go, so that the test can end.
    if (!answered) platform::UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    EXPECT_TRUE(answered) << path << " was waited on";
    auto refused = reading.get();
    ASSERT_FALSE(refused.ok()) << path;
    EXPECT_EQ(refused.error().text(), "could not open " + path.string() + ": it is not a file");
  }

  auto unsaved = save_text_file(scratch / "no-folder" / "a.vtt", "x");
  ASSERT_FALSE(unsaved.ok());
  EXPECT_EQ(unsaved.error().kind(), TextFileError::Kind::Message);
  // rfind from position 0 asks whether the sentence starts with this prefix. The name tried is a
  // hidden one beside the target, and what follows its last dot is left open.
  EXPECT_EQ(unsaved.error().text().rfind("could not create " + (scratch / "no-folder").string() + "/.a.vtt.", 0), 0u)
      << unsaved.error().text();
}

}  // namespace
}  // namespace durira
