// The project commands' answers and events as the page reads them.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "core/project/media_import.h"
#include "core/project/project_folders.h"

namespace durira::project {

// {root, name, document, autosave} in this order; autosave {snapshot, tail} or null.
nlohmann::ordered_json opened_project_json(const OpenedProject& opened);
// Each file as {originalName, path, bytes, alreadyPresent, error}.
nlohmann::ordered_json imported_files_json(const std::vector<ImportedFile>& files);
// {first, media, others}.
nlohmann::ordered_json drop_without_project_json(const DropWithoutProject& drop);

}  // namespace durira::project
