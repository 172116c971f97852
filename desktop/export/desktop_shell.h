// What an export asks of the desktop: showing the file in the file manager, and the window's focus and attention.
// Each is a best effort over what the session offers (the file manager's D-Bus interface, the X display).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/base/result.h"

namespace durira::exports {

inline constexpr const char* kFileManagerDidNotOpen = "The file manager did not open: ";

// Asks org.freedesktop.FileManager1 to show the file selected; when no file manager answers, starts `xdg-open` on
// its folder (one argument, no shell) without waiting for it. Fails only when neither could be started.
Status<> show_in_folder(const std::filesystem::path& file);

// The program's browser window: whether it has the keyboard focus (none when that cannot be asked), the request to
// give it the focus, and the urgency hint, cleared again once the window has the focus.
std::optional<bool> window_focused();
void focus_window();
void request_window_attention();

}  // namespace durira::exports
