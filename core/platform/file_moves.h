// A move that never replaces what stands at its target.
#pragma once

#include <filesystem>

#include "core/platform/files.h"

namespace durira::platform {

// Renames `from` to `to` only when nothing has the name `to` (EEXIST otherwise), then flushes the folder of `to`.
OsStatus move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace durira::platform
