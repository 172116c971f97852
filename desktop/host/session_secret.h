// The per-run secret the page holds as its session cookie, and the test-only file that hands it to tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace durira::host {

// 256 random bits as 64 lower-case hexadecimal digits.
Result<std::string> make_session_secret();

// Writes {"port": N, "secret": "..."} to a new file of mode 0600; an existing file or link is refused.
Status<> write_secret_file(const std::string& path, std::uint16_t port, std::string_view secret);

}  // namespace durira::host
