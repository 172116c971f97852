#include "desktop/host/dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace durira::host {
namespace {

namespace fs = std::filesystem;

TEST(ZenityArgs, EachDialogAsksForWhatItNeeds) {
  SaveDialog save{"Save diagnostics", "durira-diagnostics-2026-03-01.txt", fs::path("/home/a"), {{"Text", {"txt"}}}};
  EXPECT_EQ(zenity_save_args(save),
            (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                      "--title=Save diagnostics", "--filename=/home/a/durira-diagnostics-2026-03-01.txt",
                                      "--file-filter=Text | *.txt"}));
  OpenFilesDialog open{"Import media", std::nullopt, {{"Media", {"mp4", "mov"}}}};
  EXPECT_EQ(zenity_open_files_args(open),
            (std::vector<std::string>{"zenity", "--file-selection", "--multiple", "--separator=\n",
                                      "--title=Import media", "--file-filter=Media | *.mp4 *.mov"}));
  FolderDialog folder{"Choose a folder", fs::path("/srv")};
  EXPECT_EQ(zenity_folder_args(folder), (std::vector<std::string>{"zenity", "--file-selection", "--directory",
                                                                  "--title=Choose a folder", "--filename=/srv/"}));
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEachRequest) {
  fs::path dir = fs::temp_directory_path() / ("durira-dialogs-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "answers.jsonl") << "\"/tmp/report.txt\"\nnull\n[\"/a b/1.mp4\",\"/c/2.mov\"]\n\"/videos\"\n";
  ::setenv(kTestDialogsVariable, dir.c_str(), 1);

  auto saved = save_file_dialog({"Save diagnostics", "d.txt", std::nullopt, {{"Text", {"txt"}}}});
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->value(), fs::path("/tmp/report.txt"));
  auto cancelled = save_file_dialog({"Save diagnostics", "d.txt", std::nullopt, {}});
  ASSERT_TRUE(cancelled.ok());
  EXPECT_FALSE(cancelled->has_value());
  auto files = open_files_dialog({"Import", std::nullopt, {}});
  ASSERT_TRUE(files.ok() && files->has_value());
  EXPECT_EQ(**files, (std::vector<fs::path>{"/a b/1.mp4", "/c/2.mov"}));
  auto folder = pick_folder_dialog({"Folder", std::nullopt});
  ASSERT_TRUE(folder.ok() && folder->has_value());
  EXPECT_EQ(**folder, fs::path("/videos"));
  auto none_left = pick_folder_dialog({"Folder", std::nullopt});
  ASSERT_FALSE(none_left.ok());
  EXPECT_EQ(none_left.error(), "no file dialog could be shown: the scripted dialog has no answer left");
  ::unsetenv(kTestDialogsVariable);

  std::ifstream asked(dir / "asked.jsonl");
  std::string first;
  std::getline(asked, first);
  auto request = nlohmann::json::parse(first);
  EXPECT_EQ(request["kind"], "save");
  EXPECT_EQ(request["title"], "Save diagnostics");
  EXPECT_EQ(request["defaultName"], "d.txt");
  EXPECT_EQ(request["filters"][0]["extensions"][0], "txt");
  fs::remove_all(dir);
}

TEST(ZenityDialogs, AMissingProgramIsAClearFailure) {
  const char* saved_path = std::getenv("PATH");
  std::string old = saved_path ? saved_path : "";
  ::setenv("PATH", "/nonexistent", 1);
  auto r = save_file_dialog({"Save diagnostics", "d.txt", std::nullopt, {}});
  ::setenv("PATH", old.c_str(), 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "no file dialog could be shown: could not start zenity: No such file or directory");
}

}  // namespace
}  // namespace durira::host
