/*
 * Connects the window's export commands to the shared `Exports` state. A handler takes its
 * arguments from the call, rejects the call if one is bad, and otherwise answers with what the
 * state returns. `export_choose` comes first: it reserves the path, opens the staged file and
 * hands out the id that the later commands name, except `export_notify`. Choosing, revealing and
 * notifying wait on the desktop and so run on the blocking pool; the others do their work in the
 * handler itself.
 */
#include "desktop/export/export_commands.h"

#include <memory>

#include "core/base/utf8.h"
#include "core/platform/known_folders.h"
#include "core/project/leftovers.h"
#include "core/project/project_files.h"
#include "core/project/project_paths.h"
#include "desktop/app/app.h"
#include "desktop/export/desktop_shell.h"
#include "desktop/host/dialogs.h"
#include "desktop/ipc/raw_headers.h"
#include "desktop/speech/subtitle_commands.h"

namespace durira::exports {
namespace {

namespace fs = std::filesystem;
using ipc::Call;
using ipc::Command;
using nlohmann::ordered_json;

constexpr std::string_view kBytesAsBytes = "an export's bytes are sent as bytes";

Result<uint32_t> export_id(const Call& call) {
  // The upper bound makes the narrowing cast below lossless.
  ASSIGN_OR_RETURN(auto id, call.unsigned_whole("id", UINT32_MAX));
  return static_cast<uint32_t>(id);
}

// Runs on the blocking pool: the dialog, then the staged file.
void choose(app::App& app, Call& call, const std::string& name) {
  Exports& exports = app.states.exports;
  std::optional<fs::path> start = exports.last_folder();
  if (!start) start = platform::videos_folder();
  host::SaveDialog dialog{
      "Export video", speech::suggested_subtitle_name(name, "mp4"), start, {{"MP4 video", {"mp4"}}}};
  auto dialog_answer = host::save_file_dialog(dialog);
  // The focus is asked for before the answer is looked at, so a cancelled or failed dialog gives
  // it back too.
  focus_window();
  ASSIGN_OR_RETURN(auto chosen, std::move(dialog_answer), call.rejecter());
  // A cancel resolves with null and uses up no id.
  if (!chosen) return call.resolve(nullptr);
  // The extension is settled before the reservation, because the reserved key must be that of the
  // final name.
  const fs::path path = with_mp4_extension(*chosen);
  // The reservation must come before the staged file, or two choices of one path could both open
  // one. If a later step rejects the call, the destructor of `reservation` frees the path again.
  ASSIGN_OR_RETURN(auto reservation, exports.reserve(path), call.rejecter());
  // What a killed run left of its exports into this folder goes first.
  sweep_leftovers_beside(path);
  ASSIGN_OR_RETURN(auto file, PartFile::create(path), call.rejecter());
  // From here on the state owns the staged file, and the window reaches it by this id.
  const uint32_t id = exports.add(std::move(reservation), std::move(file));
  const fs::path folder = path.parent_path();
  // A bare file name has no folder: nothing is remembered then, and the free space is reported as
  // null.
  if (!folder.empty()) exports.set_last_folder(folder);
  std::optional<uint64_t> free = folder.empty() ? std::nullopt : free_disk_bytes(folder);
  call.resolve_ordered({{"id", id},
                        {"path", path_text(path)},
                        {"fileName", utf8::repair(path.filename().string())},
                        {"freeBytes", free ? ordered_json(*free) : ordered_json()}});
}

void export_choose(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto name, call.text("name"), call.rejecter());
  // The job shares ownership of the call, which outlives this handler and can still be changed
  // through the pointer. `app` is held by reference and must outlive the job.
  app.blocking.post(
      [&app, name = std::move(name), owned = std::make_shared<Call>(std::move(call))] { choose(app, *owned, name); });
}

void export_write(app::App& app, Call call) {
  // The body is taken up by the bytes themselves, so the id and the position travel in headers.
  RETURN_IF_ERROR(ipc::require_raw_body(call, kBytesAsBytes), call.rejecter());
  ASSIGN_OR_RETURN(auto id, ipc::header_id(call, "x-export"), call.rejecter());
  ASSIGN_OR_RETURN(auto position, ipc::header_number(call, "x-position"), call.rejecter());
  call.answer(app.states.exports.write(id, position, call.body()));
}

void export_finish(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, export_id(call), call.rejecter());
  call.answer(app.states.exports.finish(id));
}

void export_size(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, export_id(call), call.rejecter());
  call.answer(app.states.exports.size(id));
}

void export_read(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, export_id(call), call.rejecter());
  ASSIGN_OR_RETURN(auto start, call.unsigned_whole("start"), call.rejecter());
  ASSIGN_OR_RETURN(auto end, call.unsigned_whole("end"), call.rejecter());
  call.answer_bytes(app.states.exports.read(id, start, end));
}

void export_discard(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, export_id(call), call.rejecter());
  call.answer(app.states.exports.discard(id));
}

void export_forget(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, export_id(call), call.rejecter());
  app.states.exports.forget(id);
  call.resolve(nullptr);
}

void export_reveal(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, export_id(call), call.rejecter());
  // The path is looked up before the job is posted: an unknown id is rejected at once, and a later
  // discard or forget cannot pull the path away from the waiting job.
  ASSIGN_OR_RETURN(auto target, app.states.exports.target(id), call.rejecter());
  app.blocking.post([file = std::move(target), owned = std::make_shared<Call>(std::move(call))] {
    owned->answer(show_in_folder(file));
  });
}

void export_notify(app::App& app, Call call) {
  // The request for attention reports no result, so the call resolves with null whether or not the
  // desktop reacted.
  app.blocking.post([owned = std::make_shared<Call>(std::move(call))] {
    request_window_attention();
    owned->resolve(nullptr);
  });
}

}  // namespace

void register_export_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(Command::export_choose, export_choose);
  dispatcher.handle(Command::export_write, export_write);
  dispatcher.handle(Command::export_finish, export_finish);
  dispatcher.handle(Command::export_size, export_size);
  dispatcher.handle(Command::export_read, export_read);
  dispatcher.handle(Command::export_discard, export_discard);
  dispatcher.handle(Command::export_forget, export_forget);
  dispatcher.handle(Command::export_reveal, export_reveal);
  dispatcher.handle(Command::export_notify, export_notify);
}

}  // namespace durira::exports
