// Sweeping what killed runs left in a project: staged imports and made files in .durira/incoming, and the
// temporary, part and kept-proxy files beside the project's own files, each named with the process that made it.
#pragma once

#include <filesystem>

namespace durira {

// Removes the temporary files of processes that are no longer running; those of live processes stay. Best effort:
// a file that cannot be removed is left for the next open.
void sweep_leftovers(const std::filesystem::path& root);

}  // namespace durira
