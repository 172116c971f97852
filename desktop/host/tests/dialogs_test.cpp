/*
 * Checks the file dialogs in three ways: by comparing the argument lists built for zenity, by
 * replaying scripted answers from a folder named in an environment variable, and by driving a real
 * zenity window with xdotool. The scripted test and the missing-program test change the
 * environment of the whole process and put it back before their last checks. The real dialog
 * blocks its caller, so it runs on a second thread while the test thread presses keys and waits on
 * a future.
 */
#include "desktop/host/dialogs.h"
#include "desktop/host/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <nlohmann/json.hpp>

namespace durira::host {
namespace {

namespace fs = std::filesystem;

TEST(ZenityArgs, EachDialogAsksForWhatItNeeds) {
  SaveDialog save{"Save diagnostics", "durira-diagnostics-2026-03-01.txt", fs::path("/home/a"), {{"Text", {"txt"}}}};
  // The whole vector is compared, so the order of the arguments counts too. Folder and proposed
  // name are joined into a single --filename.
  EXPECT_EQ(zenity_save_args(save),
            (std::vector<std::string>{
                "zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=Save diagnostics",
                "--filename=/home/a/durira-diagnostics-2026-03-01.txt", "--file-filter=Text | *.txt"}));
  // Without a start folder there is no --filename at all. The separator is a real newline, so a
  // path with spaces stays in one piece.
  OpenFilesDialog open{"Import media", std::nullopt, {{"Media", {"mp4", "mov"}}}};
  EXPECT_EQ(zenity_open_files_args(open),
            (std::vector<std::string>{"zenity", "--file-selection", "--multiple", "--separator=\n",
                                      "--title=Import media", "--file-filter=Media | *.mp4 *.mov"}));
  // The start folder gets a trailing slash, "/srv" becoming "/srv/", which makes zenity open
  // inside it.
  FolderDialog folder{"Choose a folder", fs::path("/srv")};
  EXPECT_EQ(zenity_folder_args(folder), (std::vector<std::string>{"zenity", "--file-selection", "--directory",
                                                                  "--title=Choose a folder", "--filename=/srv/"}));
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEachRequest) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("durira-dialogs-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // One JSON value per line answers one dialog, and null stands for a cancel. The temporary stream
  // closes at the end of this statement, so the answers are in the file before the first dialog
  // looks for them.
  std::ofstream(dir / "answers.jsonl") << "\"/tmp/report.txt\"\nnull\n[\"/a b/1.mp4\",\"/c/2.mov\"]\n\"/videos\"\n";
  ::setenv(kTestDialogsVariable, dir.c_str(), 1);

  auto saved = save_file_dialog({"Save diagnostics", "d.txt", std::nullopt, {{"Text", {"txt"}}}});
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->value(), fs::path("/tmp/report.txt"));
  // This request meets the null line: a cancel is a success that holds no path, not an error.
  auto cancelled = save_file_dialog({"Save diagnostics", "d.txt", std::nullopt, {}});
  ASSERT_TRUE(cancelled.ok());
  EXPECT_FALSE(cancelled->has_value());
  auto files = open_files_dialog({"Import", std::nullopt, {}});
  ASSERT_TRUE(files.ok() && files->has_value());
  EXPECT_EQ(**files, (std::vector<fs::path>{"/a b/1.mp4", "/c/2.mov"}));
  auto folder = pick_folder_dialog({"Folder", std::nullopt});
  ASSERT_TRUE(folder.ok() && folder->has_value());
  EXPECT_EQ(**folder, fs::path("/videos"));
  // The fifth request finds only four answers used up, which must be an error and not look like a
  // cancel.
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
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string old = saved_path ? saved_path : "";
  ::setenv("PATH", "/nonexistent", 1);
  // The result is only checked after PATH is back, so a failed assertion cannot leave later tests
  // without their programs.
  auto r = save_file_dialog({"Save diagnostics", "d.txt", std::nullopt, {}});
  ::setenv("PATH", old.c_str(), 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "no file dialog could be shown: could not start zenity: No such file or directory");
}

// Ends the zenity dialogs this test started, so that a dialog that missed its key cannot hang it.
void end_our_dialogs() {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The last parenthesis ends the program name even if the name holds one itself. In "4711
    // (zenity) S 4700" it is at index 12, so reading from 14 gives the state "S" and the parent
    // 4700.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos || text.find("(zenity)") == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    long parent = 0;
    rest >> state >> parent;
    // Only direct children of this process are ended; zenity windows of other programs stay open.
    if (parent == ::getpid()) ::kill(std::stol(entry.path().filename().string()), SIGTERM);
  }
}

// Answers the real zenity dialog of that title from the keyboard, as a user does. Other tests'
// windows share the display and may take the focus, so the key is pressed until the dialog ends.
template <class T>
std::optional<T> press_in_dialog(const std::string& title, const std::string& key, std::future<T>& answer) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    // The anchors keep a longer title that merely contains this one from matching. If the search
    // fails, this round has no windows and the next one tries again.
    auto found = run_and_capture({"xdotool", "search", "--name", "^" + title + "$"});
    std::istringstream windows(found.ok() ? found->out : "");
    for (std::string window; std::getline(windows, window);) {
      (void)run_and_capture({"xdotool", "windowfocus", window});
      (void)run_and_capture({"xdotool", "key", "--clearmodifiers", key});
    }
    // This wait also paces the loop: 40 rounds of 500 ms give the dialog at least 20 seconds.
    if (answer.wait_for(std::chrono::milliseconds(500)) == std::future_status::ready) return answer.get();
  }
  // The dialog must end before the wait below, or the thread blocked on it would never finish.
  end_our_dialogs();
  answer.wait();
  return std::nullopt;
}

TEST(ZenityDialogs, TheRealSaveDialogAnswersAndCancels) {
  if (!std::getenv("DISPLAY") || std::getenv(kTestDialogsVariable)) GTEST_SKIP() << "needs a display";
  fs::path dir = fs::temp_directory_path() / ("durira-zenity-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string title = "Save diagnostics " + std::to_string(::getpid());
  // The async policy forces a thread of its own; a deferred call would never report ready to the
  // timed wait.
  auto chosen = std::async(std::launch::async, [&] {
    return save_file_dialog({title, "report.txt", dir, {{"Text", {"txt"}}}});
  });
  auto pressed = press_in_dialog(title, "Return", chosen);
  ASSERT_TRUE(pressed.has_value()) << "the dialog did not take the key";
  auto& saved = *pressed;
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_TRUE(saved->has_value());
  EXPECT_EQ(**saved, dir / "report.txt");

  auto cancelled = std::async(std::launch::async, [&] { return pick_folder_dialog({title, dir}); });
  auto escaped = press_in_dialog(title, "Escape", cancelled);
  ASSERT_TRUE(escaped.has_value()) << "the dialog did not take the key";
  auto& none = *escaped;
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->has_value());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace durira::host
