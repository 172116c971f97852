// The project commands: create, open (folder picker or recent list), save, close, the recent list, autosave,
// media import, and the files dropped on the window.
#pragma once

#include <filesystem>
#include <vector>

#include "desktop/ipc/dispatcher.h"

namespace durira::app {
struct App;
}

namespace durira::project {

inline constexpr const char* kMediaImportedEvent = "media-imported";
inline constexpr const char* kDroppedWithoutProjectEvent = "media-dropped-without-project";

void register_project_commands(ipc::Dispatcher& dispatcher);

// Called on the main thread for every drop of files on the window: imports them in the background into the open
// project, or keeps the media among them for the project the page is about to create.
void project_files_dropped(app::App& app, std::vector<std::filesystem::path> paths);

}  // namespace durira::project
