// The project's working folders and fixed files, checked at every use rather than once at open: a link at any
// step below the root is refused, so a .durira swapped for a link while the project is open is never written
// through, and a link, FIFO or device where a project file belongs is never opened.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/project/project_folder_error.h"

namespace durira {

// `Refused`: "{entry} in {place} is a link to somewhere else, which Durira will not write through".
ProjectFolderError link_refusal(std::string_view entry, std::string_view place = "this project");

// The folder `relative` ("media", ".durira/proxies") under `root`, each step of it a real folder and no link; made
// step by step when missing and `create` is set. A missing folder is no error without `create`. `place` names the
// root in refusals.
ProjectResult<std::filesystem::path> working_folder(const std::filesystem::path& root, std::string_view relative,
                                                    bool create, std::string_view place = "this project");

// The file `relative` under `root` ("project.json", ".durira/project.db"): its folder as working_folder checks it,
// and the file itself missing or a regular file; a link is refused with link_refusal, anything else as not a file.
ProjectResult<std::filesystem::path> project_file(const std::filesystem::path& root, std::string_view relative,
                                                  std::string_view place = "this project");

}  // namespace durira
