/*
 * Lets the page write a media file piece by piece into the open project. A write is begun under a
 * name; the later commands refer to it by id, and it ends in a finish or a discard. The handlers
 * keep no state themselves: the running writes live in `app.states.made_writes`.
 */
#include "desktop/made/made_commands.h"

#include "desktop/app/app.h"
#include "desktop/ipc/raw_headers.h"
#include "desktop/project/project_answers.h"

namespace durira::made {
namespace {

using ipc::Call;
using ipc::Command;

void media_made_begin(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto name, call.text("name"), call.rejecter());
  call.answer(app.states.made_writes.begin(app.states.projects, name));
}

void media_made_write(app::App& app, Call call) {
  // The body is the file's bytes, so id and position travel in headers.
  RETURN_IF_ERROR(ipc::require_raw_body(call, "a made file's bytes are sent as bytes"), call.rejecter());
  ASSIGN_OR_RETURN(auto id, ipc::header_id(call, "x-made"), call.rejecter());
  ASSIGN_OR_RETURN(auto position, ipc::header_number(call, "x-position"), call.rejecter());
  call.answer(app.states.made_writes.write(id, position, call.body()));
}

void media_made_finish(app::App& app, Call call) {
  // The bound keeps the id within 32 bits, so the cast below loses nothing.
  ASSIGN_OR_RETURN(auto id, call.unsigned_whole("id", UINT32_MAX), call.rejecter());
  ASSIGN_OR_RETURN(auto kept, app.states.made_writes.finish(app.states.projects, uint32_t(id)), call.rejecter());
  // The helper takes a list; `front()` unwraps the single entry.
  call.resolve_ordered(project::imported_files_json({kept}).front());
}

void media_made_discard(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, call.unsigned_whole("id", UINT32_MAX), call.rejecter());
  call.answer(app.states.made_writes.discard(uint32_t(id)));
}

}  // namespace

void register_made_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(Command::media_made_begin, media_made_begin);
  dispatcher.handle(Command::media_made_write, media_made_write);
  dispatcher.handle(Command::media_made_finish, media_made_finish);
  dispatcher.handle(Command::media_made_discard, media_made_discard);
}

}  // namespace durira::made
