// Byte ranges and sizes of project files for the page's demuxer, and discarding an imported file. Reads go
// through the open project's cache of read handles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/project/projects.h"

namespace durira {

inline constexpr uint64_t kMaxMediaRead = uint64_t{32} << 20;

// "{start}..{end} is not a range the editor reads" unless start < end and the range is at most 32 MiB.
Status<> check_read_range(uint64_t start, uint64_t end);

// The bytes [start, end) of a project file, cut at its end; empty when the range starts at or past the end.
// The open project is held only to find the cached handle; the read itself runs unlocked, beside other reads and
// commands.
Result<std::string> media_read(Projects& projects, std::string_view path, uint64_t start, uint64_t end);

// The file's length, read by its path rather than through the cache.
Result<uint64_t> media_size(Projects& projects, std::string_view path);

// Closes the file's cached handle, then removes the file, its proxy, its converted copy and all its rows.
Status<> media_discard(Projects& projects, std::string_view path);

}  // namespace durira
