// The log writer every native part uses. Until logging has started it writes nothing.
#pragma once

#include <string_view>

namespace durira::logging {

enum class Level { Error, Warn, Info };

// Writes one line at the given level.
void write(Level level, std::string_view text);

// The body of `app_log`: a line from the page, "error" and "warn" at their levels, anything else at INFO.
void page_log(std::string_view level, std::string_view message);

}  // namespace durira::logging
