// The pure rules of a log line: time stamp, cutting to one line, masking of paths and keys.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace durira::logging {

// UTC as YYYY-MM-DDTHH:MM:SS.mmmZ; a time before 1970 reads as 1970-01-01T00:00:00.000Z.
std::string format_utc_timestamp(std::chrono::system_clock::time_point when);
std::string utc_timestamp();

// The first `limit` characters (Unicode scalar values) with every CR and LF made a space.
// Ill-formed UTF-8 becomes U+FFFD.
std::string one_line(std::string_view text, std::size_t limit);

// Replaces paths with "[path]" or "[media]" and key-like tokens with "[masked]".
std::string mask_log_text(std::string_view text);

const char* level_word(int level);

}  // namespace durira::logging
