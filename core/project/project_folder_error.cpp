/*
 * Builds the errors of the project store: each factory pairs a kind, which code can branch on,
 * with a finished sentence for the user, and all of them pass through the one private constructor.
 */
#include "core/project/project_folder_error.h"

#include "core/base/utf8.h"
#include "core/platform/files.h"

namespace durira {

// Repairing here covers every factory at once; a Linux path may hold any bytes, and the sentences
// embed paths unescaped.
ProjectFolderError::ProjectFolderError(Kind kind, std::string text) : kind_(kind), text_(utf8::repair(text)) {}

ProjectFolderError ProjectFolderError::not_project(const std::filesystem::path& folder) {
  return {Kind::NotProject, folder.string() + " is not a Durira project: it has no project.json"};
}

ProjectFolderError ProjectFolderError::not_empty(const std::filesystem::path& folder) {
  return {Kind::NotEmpty, folder.string() + " already has files in it; choose an empty or new folder"};
}

ProjectFolderError ProjectFolderError::refused(std::string sentence) { return {Kind::Refused, std::move(sentence)}; }

ProjectFolderError ProjectFolderError::too_large(std::string sentence) { return {Kind::TooLarge, std::move(sentence)}; }

// Takes the action as a bare verb: "read", "/a/project.json" and "denied" give "could not read
// /a/project.json: denied".
ProjectFolderError ProjectFolderError::io(std::string_view action, const std::filesystem::path& path,
                                          std::string_view error) {
  std::string text = "could not ";
  text.append(action).append(" ").append(path.string()).append(": ").append(error);
  return {Kind::Io, std::move(text)};
}

ProjectFolderError ProjectFolderError::io(std::string_view action, const std::filesystem::path& path,
                                          const platform::OsError& error) {
  return io(action, path, error.text());
}

ProjectFolderError ProjectFolderError::index(std::string text) { return {Kind::Index, std::move(text)}; }

}  // namespace durira
