// subtitles_open and subtitles_save: the file dialogs, and subtitle text read and saved by the
// text-file rules.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/ipc/dispatcher.h"

namespace durira::speech {

// The name a save dialog suggests: the name trimmed and made safe ("Untitled" when nothing is left),
// then "." and the kind.
std::string suggested_subtitle_name(std::string_view name, std::string_view kind);
// The chosen path, with "." and the kind appended unless its extension already is the kind.
std::filesystem::path with_kind_extension(const std::filesystem::path& chosen, std::string_view kind);

void register_subtitle_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::speech
