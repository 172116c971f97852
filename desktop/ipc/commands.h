// The commands the page can call, each with the thread it runs on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace durira::ipc {

// Main: on the main thread before the next call is taken. Task: one task on the async runtime.
enum class Runs : std::uint8_t { Main, Task };

// X(name, runs) for every command, grouped by family.
// clang-format off
#define DURIRA_COMMANDS(X)                                                                                 \
  X(app_log, Main) X(app_close_guard, Main) X(app_close_window, Main) X(app_diagnostics_save, Task)       \
  X(project_create, Task) X(project_open_dialog, Task) X(project_open_recent, Task)                       \
  X(project_recent, Task) X(project_save, Task) X(project_close, Task) X(project_autosave_append, Task)   \
  X(project_autosave_snapshot, Task) X(project_autosave_discard, Task) X(media_import_dialog, Task)       \
  X(media_import_last_drop, Task) X(media_probe, Task) X(media_set_probe, Task) X(media_read, Task)       \
  X(media_size, Task) X(media_discard, Task) X(media_thumb, Task) X(media_put_thumb, Task)                \
  X(media_frame, Task) X(media_put_frame, Task) X(media_peaks, Task) X(media_put_peaks, Task)            \
  X(media_proxies, Task) X(media_proxy_begin, Task) X(media_proxy_write, Task)                           \
  X(media_proxy_finish, Task) X(media_proxy_discard, Task) X(media_made_begin, Task)                     \
  X(media_made_write, Task) X(media_made_finish, Task) X(media_made_discard, Task) X(media_fetch, Task)  \
  X(media_fetch_cancel, Main) X(export_choose, Task) X(export_write, Task) X(export_finish, Task)        \
  X(export_discard, Task) X(export_forget, Task) X(export_size, Task) X(export_read, Task)               \
  X(export_notify, Task) X(export_reveal, Task) X(microphone_arm, Main) X(media_convert, Task)           \
  X(media_convert_want, Task) X(media_convert_pause, Task) X(media_convert_cancel, Task)                 \
  X(media_conversions, Task) X(media_native_probe, Task) X(speech_status, Task)                          \
  X(speech_download, Task) X(speech_stop_download, Task) X(speech_recognise, Task) X(speech_end, Task)   \
  X(subtitles_open, Task) X(subtitles_save, Task) X(voice_speak, Task) X(voice_rest, Task)               \
  X(voice_end, Task) X(voice_clone_keep, Task) X(net_fetch, Task) X(net_cancel, Main) X(vault_has, Task) \
  X(vault_set, Task) X(vault_delete, Task) X(app_open_link, Task) X(studio_state_read, Task)             \
  X(studio_state_write, Task) X(studio_stand_in, Main) X(update_status, Main) X(update_check, Task)       \
  X(update_download, Task) X(update_install, Main)
// clang-format on

enum class Command : std::uint8_t {
// Keeps only the name of each X(name, runs) entry, so the values count up from 0 in list order:
// app_log is 0, app_close_guard 1, app_close_window 2. The order matters only within one build, as
// a Route is this same number.
#define DURIRA_COMMAND_ENUM(name, runs) name,
  DURIRA_COMMANDS(DURIRA_COMMAND_ENUM)
#undef DURIRA_COMMAND_ENUM
};

// One row of the command table. The name views a string literal made by the preprocessor's #
// operator, which lasts for the whole program, so a view of it can be kept without a copy.
struct CommandInfo {
  std::string_view name;
  // Read by Dispatcher::invoke to choose between its two runners.
  Runs runs;
};

// Built from the same list as the enum, so the row at index i describes the command whose value is
// i; match_command, info and the dispatcher's handler array all rely on this. X(app_log, Main)
// becomes CommandInfo{"app_log", Runs::Main}, and the array's size is deduced from the rows.
inline constexpr std::array kCommands = {
#define DURIRA_COMMAND_INFO(name, runs) CommandInfo{#name, Runs::runs},
    DURIRA_COMMANDS(DURIRA_COMMAND_INFO)
#undef DURIRA_COMMAND_INFO
};
// Sizes the dispatcher's handler array and the lookup table in commands.cpp. That table keeps
// indexes and this count in a uint8_t, so it can't pass 255, and a static_assert there pins the
// exact number: adding a command means changing it too.
inline constexpr std::size_t kCommandCount = kCommands.size();

// A plain index with no range check, so a Command cast from a number must be below kCommandCount.
constexpr const CommandInfo& info(Command command) { return kCommands[std::size_t(command)]; }

// The command of exactly this name (byte for byte), without allocating.
std::optional<Command> match_command(std::string_view name);

}  // namespace durira::ipc
