// The host's port, the same for a user from run to run: the page's local storage belongs to its
// origin, port included.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/base/result.h"

namespace durira::host {

// The port remembered in the state folder, or none.
std::optional<std::uint16_t> remembered_port(const std::filesystem::path& state_folder);

// Remembers the port, replacing the file whole.
Status<> remember_port(const std::filesystem::path& state_folder, std::uint16_t port);

}  // namespace durira::host
