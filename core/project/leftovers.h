// Sweeping what killed runs left in a project: staged imports and made files in .durira/incoming, and the
// temporary, part and kept-proxy files beside the project's own files, each named with the process that made it.
#pragma once

#include <filesystem>

namespace durira {

// Removes the temporary files of processes that are no longer running; those of live processes stay. Best effort:
// a file that cannot be removed is left for the next open.
void sweep_leftovers(const std::filesystem::path& root);

// Removes from the folder of `target` what dead runs left of files of its kind: the part files
// "{name}.{ext}.{pid}-{n}.part" and the temporaries ".{name}.{ext}.{pid}-{n}.tmp" of any name with the target's
// extension, in any letter case. Other files, and those of live processes, stay. Best effort.
void sweep_leftovers_beside(const std::filesystem::path& target);

}  // namespace durira
