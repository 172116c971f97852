// Numbers for temporary and incoming file names. One counter serves the whole process, so that together with
// the process id no two such names made by one process are ever equal, whatever their folder.
#pragma once

#include <cstdint>
#include <string>

namespace durira {

// The next value of the process-wide counter, starting at 0; safe from any thread.
uint64_t next_temporary_number();

// "{process id}-{next number}": the part of a temporary name no other name of this process shares.
std::string temporary_tag();

}  // namespace durira
