// The error of every project-store operation: folders, paths, staged and atomic files, autosave and the index.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace durira {

namespace platform {
struct OsError;
}

class ProjectFolderError {
 public:
  enum class Kind { NotProject, NotEmpty, Refused, TooLarge, Io, Index };

  // "{folder} is not a Durira project: it has no project.json"
  static ProjectFolderError not_project(const std::filesystem::path& folder);
  // "{folder} already has files in it; choose an empty or new folder"
  static ProjectFolderError not_empty(const std::filesystem::path& folder);
  // A rule's own sentence.
  static ProjectFolderError refused(std::string sentence);
  // A size limit's sentence.
  static ProjectFolderError too_large(std::string sentence);
  // "could not {action} {path}: {error}", the path as the failing step saw it.
  static ProjectFolderError io(std::string_view action, const std::filesystem::path& path, std::string_view error);
  static ProjectFolderError io(std::string_view action, const std::filesystem::path& path,
                               const platform::OsError& error);
  // The project index's own text.
  static ProjectFolderError index(std::string text);

  Kind kind() const { return kind_; }
  // The sentence a command fails with; always valid UTF-8, since paths and the caller's texts may not be.
  const std::string& text() const { return text_; }

 private:
  ProjectFolderError(Kind kind, std::string text);

  Kind kind_;
  std::string text_;
};

template <class T>
using ProjectResult = Result<T, ProjectFolderError>;
using ProjectStatus = Status<ProjectFolderError>;

}  // namespace durira
