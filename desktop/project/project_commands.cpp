/*
 * Connects the page's project and media commands to the project store, the system dialogs and the
 * import code. Each handler reads its arguments from the call, does its work through the shared
 * app.states, and resolves or rejects the call. The commands that save, autosave or import first
 * ask for the open project's root, and are rejected when there is none. Imports run on the
 * blocking pool and answer from there, while the other commands answer before they return.
 */
#include "desktop/project/project_commands.h"

#include <memory>

#include "core/project/autosave.h"
#include "core/project/media_import.h"
#include "core/project/project_folders.h"
#include "core/project/recent_projects.h"
#include "desktop/app/app.h"
#include "desktop/conversions/stop_conversions.h"
#include "desktop/host/dialogs.h"
#include "desktop/logging/log.h"
#include "desktop/project/project_answers.h"

namespace durira::project {
namespace {

namespace fs = std::filesystem;
using logging::Level;

constexpr const char* kOpenDialogTitle = "Open a Durira project";
constexpr const char* kImportDialogTitle = "Import media";
constexpr const char* kImportFilterName = "Video, audio and pictures";

// The log gets only the document's size, never its text or the project's path; the page gets the
// whole project.
void answer_opened(ipc::Call& call, const OpenedProject& opened, bool created) {
  if (created) {
    logging::write(Level::Info, "a new project was opened");
  } else {
    std::string line = "a project was opened: " + std::to_string(opened.document.size()) + " bytes";
    if (opened.autosave) line += ", with unsaved work to recover";
    logging::write(Level::Info, line);
  }
  call.resolve_ordered(opened_project_json(opened));
}

// Shared by the dialog and the recent list. Each failure reaches the page as text, but only a
// refused folder is also logged.
void answer_open(ipc::Call& call, Result<OpenedProject, OpenFailure> opened) {
  if (!opened.ok()) {
    if (opened.error().folder_refused)
      logging::write(Level::Warn, "a project could not be opened: " + opened.error().text);
    return call.reject(opened.error().text);
  }
  answer_opened(call, *opened, false);
}

void project_create(app::App& app, ipc::Call call) {
  ASSIGN_OR_RETURN(auto name, call.text("name"), call.rejecter());
  ASSIGN_OR_RETURN(auto document, call.text("document"), call.rejecter());
  // Creation needs both texts, so a call lacking either is rejected before anything is made.
  ASSIGN_OR_RETURN(auto opened, create_project(app.states.projects, name, document), call.rejecter());
  answer_opened(call, opened, true);
}

void project_open_dialog(app::App& app, ipc::Call call) {
  auto chosen = host::pick_folder_dialog({kOpenDialogTitle, std::nullopt});
  // There are three outcomes: a dialog error rejects, a dialog closed without a choice resolves
  // with null, and a chosen folder is opened. The double dereference below unwraps the result and
  // then the optional.
  if (!chosen.ok()) return call.reject(chosen.error());
  if (!chosen->has_value()) return call.resolve(nullptr);
  answer_open(call, open_project_at(app.states.projects, **chosen));
}

void project_open_recent(app::App& app, ipc::Call call) {
  ASSIGN_OR_RETURN(auto root, call.text("root"), call.rejecter());
  answer_open(call, open_recent_project(app.states.projects, root));
}

void project_recent(app::App&, ipc::Call call) {
  // Starts as an array so that an empty recent list reaches the page as [] and not null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Recent& entry : present_recent()) {
    nlohmann::ordered_json item;
    item["root"] = entry.root;
    item["name"] = entry.name;
    item["openedAt"] = entry.opened_at;
    list.push_back(std::move(item));
  }
  call.resolve_ordered(list);
}

void project_save(app::App& app, ipc::Call call) {
  ASSIGN_OR_RETURN(auto document, call.text("document"), call.rejecter());
  // The root comes from the store and not from the page, so a save can only go to the project that
  // is open now.
  ASSIGN_OR_RETURN(auto root, app.states.projects.open_project_root(), call.rejecter());
  if (auto saved = save_project_document(root, document); !saved.ok()) {
    logging::write(Level::Warn, "the project could not be saved: " + saved.error().text());
    return call.reject(saved.error().text());
  }
  logging::write(Level::Info, "the project was saved: " + std::to_string(document.size()) + " bytes");
  call.resolve(nullptr);
}

void project_close(app::App& app, ipc::Call call) {
  // Conversions are stopped while the project is still open; the media fetches are cancelled only
  // once it is closed.
  conversions::stop_all_conversions(app.states.conversions);
  const bool closed = app.states.projects.close_open_project();
  // After the close, so that a stopped fetch finds its project gone.
  app.states.media_fetches.cancel_all();
  // Closing when nothing was open is no error: it only skips the log line, and the call still
  // resolves with null.
  if (closed) logging::write(Level::Info, "the project was closed");
  call.resolve(nullptr);
}

// Runs an autosave store operation on the open project's root.
template <class Operation>
void on_open_root(app::App& app, ipc::Call& call, Operation operation) {
  // Without an open project the operation is not run at all. Otherwise its status alone decides
  // the answer, and success carries no value.
  ASSIGN_OR_RETURN(auto root, app.states.projects.open_project_root(), call.rejecter());
  if (ProjectStatus done = operation(root); !done.ok()) return call.reject(done.error().text());
  call.resolve(nullptr);
}

void project_autosave_append(app::App& app, ipc::Call call) {
  ASSIGN_OR_RETURN(auto line, call.text("line"), call.rejecter());
  // Capturing the line by reference is sound because on_open_root runs the operation before it
  // returns.
  on_open_root(app, call, [&](const fs::path& root) { return autosave_append(root, line); });
}

void project_autosave_snapshot(app::App& app, ipc::Call call) {
  ASSIGN_OR_RETURN(auto snapshot, call.text("snapshot"), call.rejecter());
  on_open_root(app, call, [&](const fs::path& root) { return autosave_snapshot(root, snapshot); });
}

void project_autosave_discard(app::App& app, ipc::Call call) {
  on_open_root(app, call, [](const fs::path& root) {
    ProjectStatus discarded = autosave_discard(root);
    // Only success is logged here; a failure goes back to on_open_root, which rejects the call
    // with its text.
    if (discarded.ok()) logging::write(Level::Info, "the project's unsaved work was dropped");
    return discarded;
  });
}

// Used by the page's import commands and by window drops, so both log one summary line for a whole
// batch. The summary itself decides whether it is a warning.
std::vector<ImportedFile> import_and_log(const fs::path& root, const std::vector<fs::path>& paths) {
  std::vector<ImportedFile> files = import_media_files(root, paths);
  ImportLogLine line = import_log_line(files);
  logging::write(line.warn ? Level::Warn : Level::Info, line.text);
  return files;
}

// Imports on the blocking pool and answers the call from there.
void answer_import(app::App& app, ipc::Call call, fs::path root, std::vector<fs::path> paths) {
  // The handler returns before the import has run, so the call moves to shared storage that the
  // task keeps alive until it has answered.
  auto owned = std::make_shared<ipc::Call>(std::move(call));
  // The root and paths move into the task because this function's own copies are gone by the time
  // it runs.
  app.blocking.post([owned, root = std::move(root), paths = std::move(paths)] {
    owned->resolve_ordered(imported_files_json(import_and_log(root, paths)));
  });
}

void media_import_dialog(app::App& app, ipc::Call call) {
  // Asked for before the dialog, so that without a project the user is not made to pick files in
  // vain. The import then goes to the project that was open at this point.
  ASSIGN_OR_RETURN(auto root, app.states.projects.open_project_root(), call.rejecter());
  host::OpenFilesDialog dialog{kImportDialogTitle, std::nullopt, {{kImportFilterName, {}}}};
  // The filter is filled from the shared extension list, so a media type added there shows up in
  // the dialog too.
  for (std::string_view extension : kMediaExtensions) dialog.filters[0].extensions.emplace_back(extension);
  ASSIGN_OR_RETURN(auto chosen, host::open_files_dialog(dialog), call.rejecter());
  // A dialog closed without a choice becomes an empty list and takes the same path, so the call is
  // still answered.
  std::vector<fs::path> paths = chosen.value_or(std::vector<fs::path>{});
  answer_import(app, std::move(call), std::move(root), std::move(paths));
}

void media_import_last_drop(app::App& app, ipc::Call call) {
  // Checked before the drop is taken: without an open project the call ends here and the kept drop
  // stays for a later try.
  ASSIGN_OR_RETURN(auto root, app.states.projects.open_project_root(), call.rejecter());
  answer_import(app, std::move(call), std::move(root), app.states.last_drop.take());
}

}  // namespace

void project_files_dropped(app::App& app, std::vector<fs::path> paths) {
  auto root = app.states.projects.open_project_root();
  if (root.ok()) {
    // The root is fixed at the moment of the drop, even if the import runs later. The app is
    // captured by reference and must outlive the task.
    app.blocking.post([&app, root = std::move(*root), paths = std::move(paths)] {
      (void)app.emit_ordered(kMediaImportedEvent, imported_files_json(import_and_log(root, paths)));
    });
    return;
  }
  // With no project open the drop is kept for media_import_last_drop, and the page gets an event
  // instead of imported files.
  DropWithoutProject drop = keep_drop(app.states.last_drop, paths);
  (void)app.emit_ordered(kDroppedWithoutProjectEvent, drop_without_project_json(drop));
}

// Binds each command to its handler; a new command has to be added here to be reached.
void register_project_commands(ipc::Dispatcher& dispatcher) {
  using ipc::Command;
  dispatcher.handle(Command::project_create, project_create);
  dispatcher.handle(Command::project_open_dialog, project_open_dialog);
  dispatcher.handle(Command::project_open_recent, project_open_recent);
  dispatcher.handle(Command::project_recent, project_recent);
  dispatcher.handle(Command::project_save, project_save);
  dispatcher.handle(Command::project_close, project_close);
  dispatcher.handle(Command::project_autosave_append, project_autosave_append);
  dispatcher.handle(Command::project_autosave_snapshot, project_autosave_snapshot);
  dispatcher.handle(Command::project_autosave_discard, project_autosave_discard);
  dispatcher.handle(Command::media_import_dialog, media_import_dialog);
  dispatcher.handle(Command::media_import_last_drop, media_import_last_drop);
}

}  // namespace durira::project
