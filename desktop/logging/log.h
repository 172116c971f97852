// The native log: one rotating, masked text file per user, written by every thread.
// Before start_logging has run every call here does nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace durira::logging {

enum class Level { Error, Warn, Info };

// Writes one line at `level`. Never fails its caller: a line that cannot be written is dropped.
void write(Level level, std::string_view text);

// The body of `app_log`: "error" and "warn" (exactly) pick their level, any other text INFO.
void page_log(std::string_view level, std::string_view message);
Level page_level(std::string_view level);

// Opens the log in `folder` with `first_line` as its first entry and installs the panic hook.
// A second call changes nothing.
void start_logging(const std::filesystem::path& folder, std::string_view first_line);

bool started();

// Up to `count` of the log's last lines, oldest first; empty while logging has not started.
std::vector<std::string> log_tail(std::size_t count);

// The program's own fatal failure: logs "panic: {message} at {file}:{line}", prints it on
// standard error and ends the process.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

}  // namespace durira::logging
