#include "desktop/logging/log.h"

namespace durira::logging {

// Logging has not started: no log file exists yet, so every line is dropped.
void write(Level, std::string_view) {}

void page_log(std::string_view level, std::string_view message) {
  const Level at = level == "error" ? Level::Error : level == "warn" ? Level::Warn : Level::Info;
  write(at, message);
}

}  // namespace durira::logging
