/*
 * Downloads a clip into the open project without holding up the caller. The handler parses the
 * arguments and posts the download to `app.network`; that task sends "media-fetch" events as bytes
 * arrive and answers the call at the end. Cancelling goes through the shared
 * `app.states.media_fetches`, by the id the page chose.
 */
#include "desktop/media/media_fetch_commands.h"

#include <memory>

#include "core/media/media_fetch.h"
#include "desktop/app/app.h"
#include "desktop/project/project_answers.h"

namespace durira::media {
namespace {

using ipc::Call;
using ipc::Command;

void media_fetch(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, call.unsigned_whole("id", UINT32_MAX), call.rejecter());
  ASSIGN_OR_RETURN(auto url, call.text("url"), call.rejecter());
  ASSIGN_OR_RETURN(auto name, call.text("name"), call.rejecter());
  ASSIGN_OR_RETURN(auto max_bytes, call.unsigned_whole("maxBytes"), call.rejecter());
  // The call must outlive this handler, since the task answers it later.
  auto owned = std::make_shared<Call>(std::move(call));
  app.network.post([&app, owned, id = std::uint32_t(id), url = std::move(url), name = std::move(name), max_bytes] {
    // The bridge is passed as a function, so a first build of it happens in this task.
    auto kept = durira::media_fetch(
        app.states.projects, app.states.media_fetches, [&app] { return app.states.net.bridge(); },
        {id, url, name, max_bytes},
        [&app](const MediaFetchProgress& progress) {
          // `total` stays null while the size is unknown.
          nlohmann::ordered_json payload = {{"id", progress.id}, {"held", progress.held}, {"total", nullptr}};
          if (progress.total) payload["total"] = *progress.total;
          (void)app.emit_ordered("media-fetch", payload);
        });
    if (!kept) return owned->reject(kept.error());
    owned->resolve_ordered(project::imported_files_json({*kept}).front());
  });
}

void media_fetch_cancel(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, call.unsigned_whole("id", UINT32_MAX), call.rejecter());
  // The answer is null whether or not such a download was running.
  app.states.media_fetches.cancel(std::uint32_t(id));
  call.resolve(nullptr);
}

}  // namespace

void register_media_fetch_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(Command::media_fetch, media_fetch);
  dispatcher.handle(Command::media_fetch_cancel, media_fetch_cancel);
}

}  // namespace durira::media
