/*
 * Runs `save_diagnostics` on a real temporary folder, with a lambda in place of the save dialog,
 * so that a test decides which path was chosen. The tests then compare the answer with what is on
 * the disk: a new file, a replaced one, a cancelled dialog, a failed write and a name that is not
 * text.
 */
#include "desktop/diagnostics/diagnostics_save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace durira::diagnostics {
namespace {

namespace fs = std::filesystem;

class SaveDiagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder; the
    // removal below clears what an earlier run with the same id left.
    dir = fs::temp_directory_path() / ("durira-diag-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  EditorDiagnostics editor{"WebGL2", false, 0, 0, 0, {}};
};

TEST_F(SaveDiagnostics, WritesTheReportWhereTheDialogSays) {
  host::SaveDialog asked;
  auto answer = save_diagnostics(editor, "156.0.1", [&](const host::SaveDialog& d) {
    asked = d;
    return Result<std::optional<fs::path>>(std::optional<fs::path>(dir / "report.txt"));
  });
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->value(), (dir / "report.txt").string());
  EXPECT_EQ(asked.title, "Save diagnostics");
  EXPECT_EQ(asked.default_name.rfind("durira-diagnostics-", 0), 0u);
  // The date changes from day to day, so only the length is compared: 19 for the prefix, 10 for
  // the date and 4 for the extension, 33 in all.
  EXPECT_EQ(asked.default_name.size(), std::string("durira-diagnostics-2026-03-01.txt").size());
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].name, "Text");
  std::ifstream in(dir / "report.txt");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind("Durira diagnostics, ", 0), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no staged file left
}

TEST_F(SaveDiagnostics, ReplacesTheChosenFileAndLeavesOthersAlone) {
  std::ofstream(dir / "report.txt") << "old report";
  // This neighbour has the name a simple staging scheme would pick, so a save that staged there
  // would destroy it.
  std::ofstream(dir / "report.txt.part") << "a file of the user's";
  auto answer = save_diagnostics(editor, "", [&](const host::SaveDialog&) {
    return Result<std::optional<fs::path>>(std::optional<fs::path>(dir / "report.txt"));
  });
  ASSERT_TRUE(answer.ok());
  std::ifstream report(dir / "report.txt"), other(dir / "report.txt.part");
  std::string first, kept;
  std::getline(report, first);
  std::getline(other, kept);
  EXPECT_EQ(first.rfind("Durira diagnostics, ", 0), 0u);
  EXPECT_EQ(kept, "a file of the user's");
}

TEST_F(SaveDiagnostics, CancelWritesNothingAndFailuresAreSentences) {
  auto cancelled = save_diagnostics(
      editor, "", [](const host::SaveDialog&) { return Result<std::optional<fs::path>>(std::optional<fs::path>{}); });
  // A cancelled dialog is a success that holds no path, which callers must tell apart from an
  // error.
  ASSERT_TRUE(cancelled.ok());
  EXPECT_FALSE(cancelled->has_value());
  EXPECT_TRUE(fs::is_empty(dir));

  auto failed = save_diagnostics(editor, "", [&](const host::SaveDialog&) {
    // The folder `missing` does not exist and the save does not create it, so the system's own
    // reason ends the sentence.
    return Result<std::optional<fs::path>>(std::optional<fs::path>(dir / "missing" / "r.txt"));
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "the file could not be written: No such file or directory");

  // The byte 0xFF cannot occur in UTF-8. The report is still written under that name, but the
  // answer holds no path, just as after a cancel.
  fs::path odd = dir / "r\xff.txt";
  auto unnamed = save_diagnostics(editor, "", [&](const host::SaveDialog&) {
    return Result<std::optional<fs::path>>(std::optional<fs::path>(odd));
  });
  ASSERT_TRUE(unnamed.ok());
  EXPECT_FALSE(unnamed->has_value());
  EXPECT_TRUE(fs::exists(odd));
}

}  // namespace
}  // namespace durira::diagnostics
