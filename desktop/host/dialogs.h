// The desktop's file dialogs: save, open several files, pick a folder.
// A real dialog (zenity) by default; with DURIRA_TEST_DIALOGS set to a folder, a scripted one that
// answers from <folder>/answers.jsonl and records each request in <folder>/asked.jsonl.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace durira::host {

struct FileFilter {
  std::string name;                     // "Text"
  std::vector<std::string> extensions;  // {"txt"}
};

struct SaveDialog {
  std::string title;
  std::string default_name;
  std::optional<std::filesystem::path> folder;
  std::vector<FileFilter> filters;
};

struct OpenFilesDialog {
  std::string title;
  std::optional<std::filesystem::path> folder;
  std::vector<FileFilter> filters;
};

struct FolderDialog {
  std::string title;
  std::optional<std::filesystem::path> folder;
};

inline constexpr const char* kTestDialogsVariable = "DURIRA_TEST_DIALOGS";

// Each blocks until the user answers: the choice, none when cancelled, or why no dialog could be shown.
Result<std::optional<std::filesystem::path>> save_file_dialog(const SaveDialog& dialog);
Result<std::optional<std::vector<std::filesystem::path>>> open_files_dialog(const OpenFilesDialog& dialog);
Result<std::optional<std::filesystem::path>> pick_folder_dialog(const FolderDialog& dialog);
// One file, with the title and filters of `dialog`.
Result<std::optional<std::filesystem::path>> open_file_dialog(const OpenFilesDialog& dialog);

// The zenity command line of each dialog (exposed for tests).
std::vector<std::string> zenity_save_args(const SaveDialog& dialog);
std::vector<std::string> zenity_open_files_args(const OpenFilesDialog& dialog);
std::vector<std::string> zenity_folder_args(const FolderDialog& dialog);

}  // namespace durira::host
