// Project folders: which folders may be used as a project, making a new one, opening one, saving the document,
// and the open sequence that hands the page what it needs to start editing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/project/autosave.h"
#include "core/project/project_folder_error.h"
#include "core/project/working_folders.h"

namespace durira {

class Projects;

inline constexpr const char* kProjectNameRule = "a project's name is 1 to 120 characters";
inline constexpr const char* kNotInRecentList = "that project is not in the recent list";
inline constexpr const char* kNoProjectsParent =
    "neither a Videos nor a Documents folder can be found or made for this user";
inline constexpr const char* kProjectsFolderName = "Durira Projects";
inline constexpr size_t kMaxProjectNameCharacters = 120;

struct OpenedProject {
  std::string root;  // display text of the canonical folder
  std::string name;
  std::string document;
  std::optional<Unsaved> autosave;
};

// The trimmed name, or the name rule's sentence.
Result<std::string> check_project_name(std::string_view name);

// "Durira Projects" under the Videos folder, else under the Documents folder.
Result<std::filesystem::path> projects_folder();

// The first free folder of "{safe name}", "{safe name} 2", "{safe name} 3", ... in `projects`, made empty at
// once so that no other create can take it too.
ProjectResult<std::filesystem::path> reserve_project_folder(const std::filesystem::path& projects,
                                                            std::string_view safe_name);

// Makes the folder layout and the first document in an absent or empty folder; answers the canonical root.
ProjectResult<std::filesystem::path> create_project_folder(const std::filesystem::path& target,
                                                           std::string_view document);
// Checks that a folder is a project whose working folders are no links, makes missing ones; the canonical root.
ProjectResult<std::filesystem::path> open_project_folder(const std::filesystem::path& folder);

std::string project_name_of(const std::filesystem::path& root);
ProjectResult<std::string> read_project_document(const std::filesystem::path& root);
// Writes project.json atomically, then drops the autosave work the save has made obsolete.
ProjectStatus save_project_document(const std::filesystem::path& root, std::string_view document);
Result<OpenedProject> load_opened_project(const std::filesystem::path& root);

// Loads the project, puts it at the head of the recent list and makes it the open one, in this order.
Result<OpenedProject> run_open_sequence(Projects& projects, const std::filesystem::path& root);

// A new project named `name` in the projects folder, then opened.
Result<OpenedProject> create_project(Projects& projects, std::string_view name, std::string_view document);

struct OpenFailure {
  std::string text;
  bool folder_refused = false;  // the folder itself could not be used as a project
};
// Opens a folder the user chose.
Result<OpenedProject, OpenFailure> open_project_at(Projects& projects, const std::filesystem::path& folder);
// Opens a folder of the recent list; `root` must equal an entry's root byte for byte.
Result<OpenedProject, OpenFailure> open_recent_project(Projects& projects, std::string_view root);

}  // namespace durira
