#include "desktop/media/media_commands.h"

#include "core/media/media_reads.h"
#include "core/media/media_records.h"
#include "desktop/app/app.h"
#include "desktop/ipc/raw_headers.h"

namespace durira::media {
namespace {

using ipc::Call;
using ipc::Command;

void media_read(app::App& app, Call call) {
  auto path = call.text("path");
  if (!path) return call.reject(path.error());
  auto start = call.unsigned_whole("start");
  if (!start) return call.reject(start.error());
  auto end = call.unsigned_whole("end");
  if (!end) return call.reject(end.error());
  auto bytes = durira::media_read(app.states.projects, *path, *start, *end);
  if (!bytes) return call.reject(bytes.error());
  call.resolve_bytes(std::move(bytes).value());
}

void media_size(app::App& app, Call call) {
  auto path = call.text("path");
  if (!path) return call.reject(path.error());
  auto size = durira::media_size(app.states.projects, *path);
  if (!size) return call.reject(size.error());
  call.resolve(*size);
}

void media_discard(app::App& app, Call call) {
  auto path = call.text("path");
  if (!path) return call.reject(path.error());
  call.answer(durira::media_discard(app.states.projects, *path));
}

void media_probe(app::App& app, Call call) {
  auto path = call.text("path");
  if (!path) return call.reject(path.error());
  auto probe = durira::media_probe(app.states.projects, *path);
  if (!probe) return call.reject(probe.error());
  if (!*probe) return call.resolve(nullptr);
  call.resolve(**probe);
}

void media_set_probe(app::App& app, Call call) {
  auto path = call.text("path");
  if (!path) return call.reject(path.error());
  auto probe = call.text("probe");
  if (!probe) return call.reject(probe.error());
  call.answer(durira::media_set_probe(app.states.projects, *path, *probe));
}

// The JSON arguments of a thumbnail or frame read: path, atMs and the size key.
template <class Read>
void picture_read(app::App& app, Call call, const char* size_key, Read read) {
  auto path = call.text("path");
  if (!path) return call.reject(path.error());
  auto at_ms = call.unsigned_whole("atMs", UINT32_MAX);
  if (!at_ms) return call.reject(at_ms.error());
  auto size = call.unsigned_whole(size_key, UINT32_MAX);
  if (!size) return call.reject(size.error());
  auto bytes = read(app.states.projects, *path, uint32_t(*at_ms), uint32_t(*size));
  if (!bytes) return call.reject(bytes.error());
  call.resolve_bytes(std::move(bytes).value());
}

// The raw-body picture writes: body kind, x-path, x-at-ms, the size header, then the open project and the write.
template <class Put>
void picture_put(app::App& app, Call call, std::string_view as_bytes, const char* size_header, Put put) {
  RETURN_IF_ERROR(ipc::require_raw_body(call, as_bytes), call.rejecter());
  auto path = ipc::header_path(call);
  if (!path) return call.reject(path.error());
  auto at_ms = ipc::header_u32(call, "x-at-ms");
  if (!at_ms) return call.reject(at_ms.error());
  auto size = ipc::header_u32(call, size_header);
  if (!size) return call.reject(size.error());
  call.answer(put(app.states.projects, *path, *at_ms, *size, call.body()));
}

void media_thumb(app::App& app, Call call) {
  picture_read(app, std::move(call), "width", durira::media_thumb);
}

void media_put_thumb(app::App& app, Call call) {
  picture_put(app, std::move(call), "a thumbnail is sent as bytes", "x-width", durira::media_put_thumb);
}

void media_frame(app::App& app, Call call) {
  picture_read(app, std::move(call), "height", durira::media_frame);
}

void media_put_frame(app::App& app, Call call) {
  picture_put(app, std::move(call), "a filmstrip frame is sent as bytes", "x-height", durira::media_put_frame);
}

void media_peaks(app::App& app, Call call) {
  auto path = call.text("path");
  if (!path) return call.reject(path.error());
  auto peaks = durira::media_peaks(app.states.projects, *path);
  if (!peaks) return call.reject(peaks.error());
  call.resolve_bytes(std::move(peaks).value());
}

void media_put_peaks(app::App& app, Call call) {
  RETURN_IF_ERROR(ipc::require_raw_body(call, "peaks are sent as bytes"), call.rejecter());
  auto path = ipc::header_path(call);
  if (!path) return call.reject(path.error());
  auto per_second = ipc::header_u32(call, "x-per-second");
  if (!per_second) return call.reject(per_second.error());
  call.answer(durira::media_put_peaks(app.states.projects, *path, *per_second, call.body()));
}

}  // namespace

void register_media_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(Command::media_read, media_read);
  dispatcher.handle(Command::media_size, media_size);
  dispatcher.handle(Command::media_discard, media_discard);
  dispatcher.handle(Command::media_probe, media_probe);
  dispatcher.handle(Command::media_set_probe, media_set_probe);
  dispatcher.handle(Command::media_thumb, media_thumb);
  dispatcher.handle(Command::media_put_thumb, media_put_thumb);
  dispatcher.handle(Command::media_frame, media_frame);
  dispatcher.handle(Command::media_put_frame, media_put_frame);
  dispatcher.handle(Command::media_peaks, media_peaks);
  dispatcher.handle(Command::media_put_peaks, media_put_peaks);
}

}  // namespace durira::media
