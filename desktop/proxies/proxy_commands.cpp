#include "desktop/proxies/proxy_commands.h"

#include "desktop/app/app.h"
#include "desktop/ipc/raw_headers.h"

namespace durira::proxies {
namespace {

using ipc::Call;
using ipc::Command;

void media_proxy_begin(app::App& app, Call call) {
  auto path = call.text("path");
  if (!path) return call.reject(path.error());
  auto id = app.states.proxy_writes.begin(app.states.projects, *path);
  if (!id) return call.reject(id.error());
  call.resolve(*id);
}

void media_proxy_write(app::App& app, Call call) {
  RETURN_IF_ERROR(ipc::require_raw_body(call, "a proxy's bytes are sent as bytes"), call.rejecter());
  auto id = ipc::header_id(call, "x-proxy");
  if (!id) return call.reject(id.error());
  auto position = ipc::header_number(call, "x-position");
  if (!position) return call.reject(position.error());
  call.answer(app.states.proxy_writes.write(*id, *position, call.body()));
}

void media_proxy_finish(app::App& app, Call call) {
  auto id = call.unsigned_whole("id", UINT32_MAX);
  if (!id) return call.reject(id.error());
  auto width = call.unsigned_whole("width", UINT32_MAX);
  if (!width) return call.reject(width.error());
  auto height = call.unsigned_whole("height", UINT32_MAX);
  if (!height) return call.reject(height.error());
  auto row = app.states.proxy_writes.finish(app.states.projects, uint32_t(*id), uint32_t(*width), uint32_t(*height));
  if (!row) return call.reject(row.error());
  call.resolve_ordered(proxy_row_json(*row));
}

void media_proxy_discard(app::App& app, Call call) {
  auto id = call.unsigned_whole("id", UINT32_MAX);
  if (!id) return call.reject(id.error());
  call.answer(app.states.proxy_writes.discard(uint32_t(*id)));
}

void media_proxies(app::App& app, Call call) {
  auto rows = durira::media_proxies(app.states.projects);
  if (!rows) return call.reject(rows.error());
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ProxyRow& row : *rows) list.push_back(proxy_row_json(row));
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
