/*
 * Lets the page store proxies piece by piece and list them. A write starts with begin, goes on
 * with calls that carry raw bytes, and ends with finish or discard; the state between calls lives
 * in app.states.proxy_writes. Handlers reject the call at the first argument that is missing or
 * out of range.
 */
#include "desktop/proxies/proxy_commands.h"

#include "desktop/app/app.h"
#include "desktop/ipc/raw_headers.h"
#include "desktop/proxies/proxy_answers.h"

namespace durira::proxies {
namespace {

using ipc::Call;
using ipc::Command;

void media_proxy_begin(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto path, call.text("path"), call.rejecter());
  call.answer(app.states.proxy_writes.begin(app.states.projects, path));
}

void media_proxy_write(app::App& app, Call call) {
  // The body holds the proxy's bytes alone, so the id and position have to travel in headers.
  RETURN_IF_ERROR(ipc::require_raw_body(call, "a proxy's bytes are sent as bytes"), call.rejecter());
  ASSIGN_OR_RETURN(auto id, ipc::header_id(call, "x-proxy"), call.rejecter());
  ASSIGN_OR_RETURN(auto position, ipc::header_number(call, "x-position"), call.rejecter());
  call.answer(app.states.proxy_writes.write(id, position, call.body()));
}

void media_proxy_finish(app::App& app, Call call) {
  // The UINT32_MAX bound here and below makes the later casts to uint32_t lossless.
  ASSIGN_OR_RETURN(auto id, call.unsigned_whole("id", UINT32_MAX), call.rejecter());
  ASSIGN_OR_RETURN(auto width, call.unsigned_whole("width", UINT32_MAX), call.rejecter());
  ASSIGN_OR_RETURN(auto height, call.unsigned_whole("height", UINT32_MAX), call.rejecter());
  ASSIGN_OR_RETURN(auto row,
                   app.states.proxy_writes.finish(app.states.projects, uint32_t(id), uint32_t(width), uint32_t(height)),
                   call.rejecter());
  // Finish answers with the new row in the same form that media_proxies lists.
  call.resolve_ordered(proxy_row_json(row));
}

void media_proxy_discard(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto id, call.unsigned_whole("id", UINT32_MAX), call.rejecter());
  call.answer(app.states.proxy_writes.discard(uint32_t(id)));
}

void media_proxies(app::App& app, Call call) {
  // The durira:: prefix is needed, since the plain name would find this handler itself.
  ASSIGN_OR_RETURN(auto rows, durira::media_proxies(app.states.projects), call.rejecter());
  // Starts as an array so that no proxies gives [].
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ProxyRow& row : rows) list.push_back(proxy_row_json(row));
  call.resolve_ordered(list);
}

}  // namespace

void register_proxy_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(Command::media_proxy_begin, media_proxy_begin);
  dispatcher.handle(Command::media_proxy_write, media_proxy_write);
  dispatcher.handle(Command::media_proxy_finish, media_proxy_finish);
  dispatcher.handle(Command::media_proxy_discard, media_proxy_discard);
  dispatcher.handle(Command::media_proxies, media_proxies);
}

}  // namespace durira::proxies
