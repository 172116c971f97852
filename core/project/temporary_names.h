// Numbers for temporary and incoming file names. One counter serves the whole process, so that together with
// the process id no two such names made by one process are ever equal, whatever their folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace durira {

// The next value of the process-wide counter, starting at 0; safe from any thread.
uint64_t next_temporary_number();

// "{process id}-{next number}": the part of a temporary name no other name of this process shares.
std::string temporary_tag();

// The process that made a temporary name: ".{pid}-{n}.tmp", ".{pid}-{n}.part" or ".{pid}-{n}.previous" at its
// end, or, with `staged` (names in .durira/incoming), also "{pid}-{n}" at its start followed by "-" or ".". None for
// any other name.
std::optional<int> temporary_owner(std::string_view name, bool staged);

// Whether the process may still be running (this one always is).
bool process_alive(int pid);

}  // namespace durira
