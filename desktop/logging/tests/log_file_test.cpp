/*
 * Checks line formatting, level names, rotation, tail reading and the process-wide log against
 * real files in a temporary folder. Tests that need files share a fixture that clears the folder
 * before and after. Rotation and tail cases prepare the files by hand and then drive a LogFile,
 * while cases that start logging do so in child processes and inspect the file they leave behind.
 */
#include "desktop/logging/log_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "desktop/logging/log.h"

namespace durira::logging {
namespace {

namespace fs = std::filesystem;

class LogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs and different tests out of each other's
    // folders.
    folder = fs::temp_directory_path() / ("durira-log-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

  fs::path folder;
};

TEST(FormatLine, StampPidLevelAndMaskedText) {
  EXPECT_EQ(format_line("2026-03-01T09:15:02.047Z", 4312, 2, "the project was saved: 18234 bytes"),
            "2026-03-01T09:15:02.047Z 4312 INFO the project was saved: 18234 bytes\n");
  // Spaces do not end a path, and the CR and LF are already spaces when masking runs, so "next" is
  // taken as part of the path.
  EXPECT_EQ(format_line("T", 1, 0, "opening C:\\a b.mp4\r\nnext"), "T 1 ERROR opening [path]\n");
  EXPECT_EQ(format_line("T", 1, 1, "w"), "T 1 WARN w\n");
  // Cut to 2000 characters before masking.
  std::string line = format_line("T", 1, 2, std::string(2500, 'a'));
  // A run of one letter has no digit, so it is not masked as a key and its length shows the cut
  // alone.
  EXPECT_EQ(line.size(), std::string("T 1 INFO \n").size() + 2000);
}

TEST(PageLevel, OnlyExactLowerCaseWordsPickALevel) {
  EXPECT_EQ(page_level("error"), Level::Error);
  EXPECT_EQ(page_level("warn"), Level::Warn);
  EXPECT_EQ(page_level("ERROR"), Level::Info);
  EXPECT_EQ(page_level("info"), Level::Info);
  EXPECT_EQ(page_level(""), Level::Info);
}

TEST_F(LogFolder, CreatesFolderAndAppends) {
  LogFile log(folder / "deep" / "logs");
  log.append("one\n");
  log.append("two\n");
  EXPECT_EQ(read(folder / "deep" / "logs" / "durira.log"), "one\ntwo\n");
}

TEST_F(LogFolder, RotatesOnlyPastTheExactLimit) {
  fs::create_directories(folder);
  // 1048500 bytes leave room for exactly 76 more under the default limit of 1048576.
  put(folder / "durira.log", std::string(1048500, 'x'));
  put(folder / "durira.1.log", "previous\n");
  put(folder / "durira.2.log", "oldest\n");
  {
    LogFile log(folder);
    log.append(std::string(75, 'a') + "\n");  // 76 bytes: exactly at the limit
  }
  EXPECT_EQ(fs::file_size(folder / "durira.log"), 1048576u);
  // The old text still in durira.2.log shows that no rotation took place.
  EXPECT_EQ(read(folder / "durira.2.log"), "oldest\n");

  LogFile log(folder);
  // The total would be 1048578, so the files each move up one name and the text "oldest" is lost.
  log.append("b\n");  // one byte over: rotates first
  EXPECT_EQ(read(folder / "durira.log"), "b\n");
  EXPECT_EQ(fs::file_size(folder / "durira.1.log"), 1048576u);
  EXPECT_EQ(read(folder / "durira.2.log"), "previous\n");

  fs::remove_all(folder);
  fs::create_directories(folder);
  put(folder / "durira.log", std::string(1048500, 'x'));
  LogFile fresh(folder);
  fresh.append(std::string(76, 'c') + "\n");  // 77 bytes
  EXPECT_EQ(read(folder / "durira.log"), std::string(76, 'c') + "\n");
  EXPECT_EQ(fs::file_size(folder / "durira.1.log"), 1048500u);
  // There was no durira.1.log to move, and rotation skips missing files instead of failing.
  EXPECT_FALSE(fs::exists(folder / "durira.2.log"));
}

TEST_F(LogFolder, FailedRotationDropsTheLineAndTriesAgain) {
  fs::create_directories(folder);
  // With a limit of 10, the first line's 9 bytes fit, and the 5 bytes of "next\n" would make 14.
  LogFile log(folder, 10);
  log.append("12345678\n");
  fs::create_directories(folder / "durira.2.log" / "blocker");  // a folder that cannot be deleted or replaced
  put(folder / "durira.1.log", "old\n");
  log.append("next\n");  // rotation fails at the rename of durira.1.log
  // durira.1.log is renamed first, so its failure stops rotation before durira.log is touched.
  EXPECT_EQ(read(folder / "durira.log"), "12345678\n");
  fs::remove_all(folder / "durira.2.log");
  // The failed attempt closed the file, so this append reopens it, finds 9 + 6 bytes over the
  // limit and rotates again, now with the way clear.
  log.append("again\n");
  EXPECT_EQ(read(folder / "durira.log"), "again\n");
  EXPECT_EQ(read(folder / "durira.2.log"), "old\n");
}

TEST_F(LogFolder, TailTakesWholeLinesAcrossFilesOldestFirst) {
  fs::create_directories(folder);
  // This 3 MiB line pushes the start of the 256 KiB window into its middle, so its remainder is
  // dropped and just the 150 "new" lines count.
  std::string current(3 * 1024 * 1024, 'z');
  current += "\n";
  for (int i = 0; i < 150; ++i) current += "new " + std::to_string(i) + "\n";
  put(folder / "durira.log", current);
  std::string previous;
  for (int i = 0; i < 100; ++i) previous += "old " + std::to_string(i) + "\r\n";
  put(folder / "durira.1.log", previous);
  put(folder / "durira.2.log", "oldest\n");

  LogFile log(folder);
  std::vector<std::string> lines = log.tail(200);
  ASSERT_EQ(lines.size(), 200u);
  // 200 lines less the 150 new ones leave 50 of the 100 old ones, from "old 50" to "old 99", with
  // their CR removed.
  EXPECT_EQ(lines.front(), "old 50");
  EXPECT_EQ(lines[49], "old 99");
  EXPECT_EQ(lines[50], "new 0");
  EXPECT_EQ(lines.back(), "new 149");

  std::vector<std::string> all = log.tail(1000);
  // 150 new, 100 old and 1 oldest line: asking for more than exists returns what there is.
  EXPECT_EQ(all.size(), 251u);
  EXPECT_EQ(all.front(), "oldest");
}

TEST_F(LogFolder, TailOfAFileWithoutLineFeedInItsWindowIsEmpty) {
  fs::create_directories(folder);
  // At 300005 bytes the file is larger than the window, and no line feed in it marks where a whole
  // line starts.
  put(folder / "durira.log", std::string(300000, 'q') + "\xff" + "last");
  LogFile log(folder);
  EXPECT_TRUE(log.tail(10).empty());
  // This file fits in the window, so its unfinished last line is kept and the stray byte becomes
  // U+FFFD. The literal is split because "c" would otherwise be read as part of the hex escape.
  put(folder / "durira.log",
      "a\nb\xff"
      "c");
  EXPECT_EQ(log.tail(10), (std::vector<std::string>{"a",
                                                    "b\xEF\xBF\xBD"
                                                    "c"}));
}

TEST_F(LogFolder, StartLoggingWritesTheFirstLineAndPanicsAreLogged) {
  // Logging is process-wide, so each case runs in a child process.
  EXPECT_EXIT(
      {
        start_logging(folder, "Durira 0.1.1 started");
        write(Level::Warn, "a warning");
        page_log("error", "from the page");
        fatal("it broke");
      },
      ::testing::ExitedWithCode(101), "it broke at desktop/logging/tests/log_file_test.cpp");
  std::string text = read(folder / "durira.log");
  // The line breaks in the raw string match the log's line feeds, and regex_match must cover the
  // whole text, so an extra or missing line fails.
  std::regex shape(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \d+ INFO Durira 0\.1\.1 started
\S+ \d+ WARN a warning
\S+ \d+ ERROR page: from the page
\S+ \d+ ERROR panic: it broke at desktop/logging/tests/log_file_test\.cpp:\d+
)");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;

  // Removes the first child's log so that the second child starts with an empty folder.
  fs::remove_all(folder);
  EXPECT_DEATH(
      {
        start_logging(folder, "first");
        std::thread([] { throw std::runtime_error("uncaught here"); }).join();
      },
      "");
  EXPECT_NE(read(folder / "durira.log").find("ERROR panic: uncaught here\n"), std::string::npos);
}

// Holds even after the tests above, because they start logging in child processes and leave this
// one untouched.
TEST(Logging, NothingIsWrittenBeforeStart) {
  EXPECT_FALSE(started());
  write(Level::Info, "dropped");
  EXPECT_TRUE(log_tail(10).empty());
}

}  // namespace
}  // namespace durira::logging
