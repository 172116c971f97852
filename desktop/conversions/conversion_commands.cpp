/*
 * Answers the page's requests to convert, pause, cancel, list and probe media. Each handler checks
 * its arguments first and rejects the call at the first failure. Converting and probing then move
 * the call to the blocking pool and answer from there, while the other handlers answer before they
 * return. Handlers that need the project's folder ask the shared project state for it, and running
 * conversions are tracked in `app.states.conversions`, which the convert, pause, cancel and list
 * handlers all pass on.
 */
#include "desktop/conversions/conversion_commands.h"

#include <cstdio>
#include <memory>

#include "core/media/conversions.h"
#include "core/project/index/media_files.h"
#include "desktop/app/app.h"
#include "desktop/logging/log.h"

namespace durira::conversions {
namespace {

using ipc::Call;
using ipc::Command;
using logging::Level;

nlohmann::ordered_json row_json(const ConversionRow& row) {
  nlohmann::ordered_json json;
  json["path"] = row.path;
  // A row without a file still carries the key, with null as its value.
  json["file"] = row.file ? nlohmann::ordered_json(*row.file) : nlohmann::ordered_json(nullptr);
  return json;
}

std::string converted_line(const media::Converted& c) {
  char seconds[32];
  // One decimal is kept, so 12.34 is logged as "12.3 s"; `snprintf` cuts an overlong number to fit
  // the buffer.
  std::snprintf(seconds, sizeof seconds, "%.1f", c.durationSeconds);
  return "the system converted a file: " + std::to_string(c.width) + "\u00d7" + std::to_string(c.height) + ", " +
         seconds + " s, " + std::to_string(c.videoFrames) + " frames, by its " +
         (c.hardware ? "hardware" : "software") + " encoder";
}

// A width or height argument: a whole number or null. Values out of range fail the size rule later.
Result<std::optional<uint64_t>> picture_side(const Call& call, std::string_view key) {
  ASSIGN_OR_RETURN(auto side, call.optional_whole(key));
  if (!side) return std::optional<uint64_t>();
  // A negative side becomes 0, since casting -1 straight to unsigned would give a huge number. A
  // missing side stays empty, which is distinct from 0.
  return std::optional<uint64_t>(*side < 0 ? 0 : uint64_t(*side));
}

// Runs blocking work on the blocking pool and answers from there.
template <class Work>
void on_blocking(app::App& app, Call call, Work work) {
  // Sharing the call keeps the lambda below copyable, as a `std::function` requires, even if a
  // `Call` can only be moved.
  auto owned = std::make_shared<Call>(std::move(call));
  // `app` is captured by reference, so it must outlive the posted work.
  app.blocking.post([&app, owned, work = std::move(work)]() mutable { work(app, *owned); });
}

void media_convert(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  ASSIGN_OR_RETURN(auto width, picture_side(call, "width"), call.rejecter());
  ASSIGN_OR_RETURN(auto height, picture_side(call, "height"), call.rejecter());
  ASSIGN_OR_RETURN(auto channel, call.channel("onProgress"), call.rejecter());
  // The size is checked before the open project, so a bad size says so even with no project open.
  if (!picture_size_allowed(width, height)) return call.reject(kBadPictureSize);
  // The arguments were read out before this point because the call itself is moved away here. The
  // project is looked up inside the work, so one closed while the task waits in the queue is
  // noticed when the task starts.
  on_blocking(app, std::move(call),
              [path = std::move(path), width, height, channel = std::move(channel)](app::App& app, Call& call) {
                ASSIGN_OR_RETURN(auto root, app.states.projects.open_project_root(), call.rejecter());
                // A failed send is ignored, so losing the progress channel doesn't end the
                // conversion.
                auto progress = [&channel](double share) { (void)channel.send(share); };
                auto done = convert_media(app.states.conversions, WorkerCommand{}, root, path, width, height, progress);
                if (!done.ok()) {
                  // Only errors flagged `logged` reach the log; the page gets the text of every
                  // failure.
                  if (done.error().logged)
                    logging::write(Level::Warn, "the system could not convert a file: " + done.error().text);
                  return call.reject(done.error().text);
                }
                logging::write(Level::Info, converted_line(done->converted));
                call.resolve_ordered(row_json(done->row));
              });
}

void media_convert_want(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  // Unlike pausing and cancelling, which go by the path alone, this needs an open project.
  ASSIGN_OR_RETURN(auto root, app.states.projects.open_project_root(), call.rejecter());
  RETURN_IF_ERROR(want_conversion(root, path), call.rejecter());
  call.resolve(nullptr);
}

void media_convert_pause(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  ASSIGN_OR_RETURN(auto paused, call.boolean("paused"), call.rejecter());
  pause_conversion(app.states.conversions, path, paused);
  call.resolve(nullptr);
}

void media_convert_cancel(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  cancel_conversion(app.states.conversions, path);
  call.resolve(nullptr);
}

void media_conversions(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto held, app.states.projects.hold(), call.rejecter());
  std::filesystem::path root = held->root;
  // The index lock lasts only for this lambda, which turns a missing connection into an error
  // instead of dereferencing null.
  ProjectResult<std::vector<ConversionRow>> rows = [&] {
    std::lock_guard index(held->index.lock);
    if (!held->index.connection)
      return ProjectResult<std::vector<ConversionRow>>(fail(ProjectFolderError::index(kNoProjectOpen)));
    return held->index.connection->conversions();
  }();
  // The rows and the root are copies by now, so the project is released before the file work
  // below, and other commands needn't wait for it.
  held.lock.unlock();
  if (!rows.ok()) return call.reject(rows.error().text());
  remove_stale_partial_copies(app.states.conversions, root);
  auto listed = list_conversions(root, std::move(rows).value());
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ConversionRow& row : *listed) list.push_back(row_json(row));
  call.resolve_ordered(list);
}

void media_native_probe(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  on_blocking(app, std::move(call), [path = std::move(path)](app::App& app, Call& call) {
    ASSIGN_OR_RETURN(auto root, app.states.projects.open_project_root(), call.rejecter());
    auto probe = native_probe(WorkerCommand{}, root, path);
    if (!probe.ok()) return call.reject(probe.error());
    // The probe arrives as JSON text and is parsed into the ordered type so that its keys keep
    // their order in the answer.
    call.resolve_ordered(nlohmann::ordered_json::parse(media::native_probe_json(*probe)));
  });
}

}  // namespace

void register_conversion_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(Command::media_convert, media_convert);
  dispatcher.handle(Command::media_convert_want, media_convert_want);
  dispatcher.handle(Command::media_convert_pause, media_convert_pause);
  dispatcher.handle(Command::media_convert_cancel, media_convert_cancel);
  dispatcher.handle(Command::media_conversions, media_conversions);
  dispatcher.handle(Command::media_native_probe, media_native_probe);
}

}  // namespace durira::conversions
