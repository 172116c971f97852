// The per-user folders of the program, by the XDG base-directory rules.
#pragma once

#include <filesystem>
#include <optional>

namespace durira::platform {

// $XDG_STATE_HOME/app.durira.desktop, or ~/.local/state/app.durira.desktop; none without either.
std::optional<std::filesystem::path> state_folder();

}  // namespace durira::platform
