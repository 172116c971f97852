/*
 * Connects the page's media commands to the core functions that read media bytes and keep cached
 * records about them. Each handler takes its arguments from the call, passes them on with
 * `app.states.projects` and answers with the result; an argument that fails to parse rejects the
 * call before the core is reached. Reads take JSON arguments, while the writes of pictures and
 * peaks carry bytes as their body and everything else in headers. Thumbnails and filmstrip frames
 * share two templates.
 */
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
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  ASSIGN_OR_RETURN(auto start, call.unsigned_whole("start"), call.rejecter());
  ASSIGN_OR_RETURN(auto end, call.unsigned_whole("end"), call.rejecter());
  // The `durira::` prefix picks the core function over the handler of the same name; the same
  // holds for the calls below.
  call.answer_bytes(durira::media_read(app.states.projects, path, start, end));
}

void media_size(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  call.answer(durira::media_size(app.states.projects, path));
}

void media_discard(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  call.answer(durira::media_discard(app.states.projects, path));
}

void media_probe(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  ASSIGN_OR_RETURN(auto probe, durira::media_probe(app.states.projects, path), call.rejecter());
  // A missing record is not an error: the page gets null and can tell it from a failed read, which
  // rejects.
  if (!probe) return call.resolve(nullptr);
  call.resolve(*probe);
}

void media_set_probe(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  // The record arrives as text and is passed on without being parsed here.
  ASSIGN_OR_RETURN(auto probe, call.text("probe"), call.rejecter());
  call.answer(durira::media_set_probe(app.states.projects, path, probe));
}

// The JSON arguments of a thumbnail or frame read: path, atMs and the size key.
template <class Read>
void picture_read(app::App& app, Call call, const char* size_key, Read read) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  // The bound makes the casts below lossless. In milliseconds, 4294967295 reaches to about 49.7
  // days.
  ASSIGN_OR_RETURN(auto at_ms, call.unsigned_whole("atMs", UINT32_MAX), call.rejecter());
  ASSIGN_OR_RETURN(auto size, call.unsigned_whole(size_key, UINT32_MAX), call.rejecter());
  call.answer_bytes(read(app.states.projects, path, uint32_t(at_ms), uint32_t(size)));
}

// The raw-body picture writes: body kind, x-path, x-at-ms, the size header, then the open project and the write.
template <class Put>
void picture_put(app::App& app, Call call, std::string_view as_bytes, const char* size_header, Put put) {
  // The body kind is checked first, so a call sent as JSON is told about its body and not about a
  // missing header.
  RETURN_IF_ERROR(ipc::require_raw_body(call, as_bytes), call.rejecter());
  ASSIGN_OR_RETURN(auto path, ipc::header_path(call), call.rejecter());
  ASSIGN_OR_RETURN(auto at_ms, ipc::header_u32(call, "x-at-ms"), call.rejecter());
  ASSIGN_OR_RETURN(auto size, ipc::header_u32(call, size_header), call.rejecter());
  call.answer(put(app.states.projects, path, at_ms, size, call.body()));
}

// A thumbnail is asked for by width and a filmstrip frame by height; the write of each must use
// the matching header, `x-width` or `x-height`.
void media_thumb(app::App& app, Call call) { picture_read(app, std::move(call), "width", durira::media_thumb); }

// The sentence is the one given to the body check, so it names what this command expects.
void media_put_thumb(app::App& app, Call call) {
  picture_put(app, std::move(call), "a thumbnail is sent as bytes", "x-width", durira::media_put_thumb);
}

void media_frame(app::App& app, Call call) { picture_read(app, std::move(call), "height", durira::media_frame); }

void media_put_frame(app::App& app, Call call) {
  picture_put(app, std::move(call), "a filmstrip frame is sent as bytes", "x-height", durira::media_put_frame);
}

void media_peaks(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  call.answer_bytes(durira::media_peaks(app.states.projects, path));
}

// Has no time or size to read, only the rate of the peaks, so it does not go through
// `picture_put`.
void media_put_peaks(app::App& app, Call call) {
  RETURN_IF_ERROR(ipc::require_raw_body(call, "peaks are sent as bytes"), call.rejecter());
  ASSIGN_OR_RETURN(auto path, ipc::header_path(call), call.rejecter());
  ASSIGN_OR_RETURN(auto per_second, ipc::header_u32(call, "x-per-second"), call.rejecter());
  call.answer(durira::media_put_peaks(app.states.projects, path, per_second, call.body()));
}

}  // namespace

// Unqualified, these names mean the handlers above, not the core functions.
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
