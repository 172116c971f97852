// The user's folders that stand in for the system's known folders: Videos and Documents from the XDG user
// directories, and the application data and state folders from the XDG base directories.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace durira::platform {

inline constexpr std::string_view kApplicationId = "app.durira.desktop";

// XDG_VIDEOS_DIR of user-dirs.dirs, else of the environment, else ~/Videos; a value that is the home folder itself
// does not count. The folder is made when missing; none when it cannot be.
std::optional<std::filesystem::path> videos_folder();
// XDG_DOCUMENTS_DIR, else ~/Documents, by the same rules.
std::optional<std::filesystem::path> documents_folder();
// $XDG_DATA_HOME/app.durira.desktop (default ~/.local/share); none without a usable base.
std::optional<std::filesystem::path> application_data_folder();
// $XDG_STATE_HOME/app.durira.desktop (default ~/.local/state); none without a usable base.
std::optional<std::filesystem::path> state_folder();

// The value of `key` in the text of a user-dirs.dirs file, "$HOME" expanded; none when absent or unusable.
std::optional<std::filesystem::path> user_dir_value(std::string_view file_text, std::string_view key,
                                                    const std::filesystem::path& home);

}  // namespace durira::platform
