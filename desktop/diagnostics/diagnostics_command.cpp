/*
 * Takes the page's editor record, adds the browser version and has the report saved. A missing or
 * malformed record is rejected as an error in the `editor` argument before any dialog is shown.
 */
#include "desktop/diagnostics/diagnostics_command.h"

#include "desktop/app/app.h"
#include "desktop/diagnostics/diagnostics_save.h"
#include "desktop/window/main_window.h"

namespace durira::diagnostics {
namespace {

void app_diagnostics_save(app::App& app, ipc::Call call) {
  auto found = call.args().find("editor");
  if (found == call.args().end()) return call.reject(call.argument_error("editor", "the key is missing"));
  auto editor = read_editor_diagnostics(*found);
  if (!editor) return call.reject(call.argument_error("editor", editor.error()));
  std::string browser = app.window ? app.window->browser_version() : std::string();
  ASSIGN_OR_RETURN(auto saved, save_diagnostics(*editor, browser), call.rejecter());
  // Null covers both a cancelled dialog and a file saved under a path that isn't UTF-8, so it
  // doesn't prove that nothing was written.
  if (!saved.has_value()) return call.resolve(nullptr);
  call.resolve(*saved);
}

}  // namespace

void register_diagnostics_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(ipc::Command::app_diagnostics_save, app_diagnostics_save);
}

}  // namespace durira::diagnostics
