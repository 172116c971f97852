/*
 * Connects commands to their handlers. The shell's own two commands are defined here, and the
 * other families are installed through their register functions, all into the one dispatcher that
 * the page's calls go through.
 */
#include "desktop/app/shell_commands.h"

#include "desktop/app/app.h"
#include "desktop/closing/close_commands.h"
#include "desktop/conversions/conversion_commands.h"
#include "desktop/diagnostics/diagnostics_command.h"
#include "desktop/export/export_commands.h"
#include "desktop/microphone/microphone_command.h"
#include "desktop/project/project_commands.h"
#include "desktop/logging/log.h"
#include "desktop/made/made_commands.h"
#include "desktop/media/media_commands.h"
#include "desktop/media/media_fetch_commands.h"
#include "desktop/net/net_commands.h"
#include "desktop/proxies/proxy_commands.h"
#include "desktop/speech/speech_commands.h"
#include "desktop/studio/studio_commands.h"
#include "desktop/updates/update_commands.h"
#include "desktop/voice/voice_commands.h"

namespace durira::app {
namespace {

using ipc::Call;
using ipc::Command;

// Both arguments are read before anything is logged. If either cannot be read, the macro leaves
// the handler with the error given to the call's rejecter, so the page gets a rejection and no log
// line is written.
void app_log(App&, Call call) {
  ASSIGN_OR_RETURN(auto level, call.text("level"), call.rejecter());
  ASSIGN_OR_RETURN(auto message, call.text("message"), call.rejecter());
  logging::page_log(level, message);
  // The null result tells the page that the line was handed to the log.
  call.resolve(nullptr);
}

// The studios' stand-in command: always null.
void studio_stand_in(App&, Call call) { call.resolve(nullptr); }

}  // namespace

void register_shell_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(Command::app_log, app_log);
  dispatcher.handle(Command::studio_stand_in, studio_stand_in);
}

// Start-up calls this before the server starts, so the handlers are in place when the first call
// arrives. Media appears twice because its fetch commands have a registration of their own.
void register_commands(ipc::Dispatcher& dispatcher) {
  register_shell_commands(dispatcher);
  closing::register_close_commands(dispatcher);
  diagnostics::register_diagnostics_commands(dispatcher);
  microphone::register_microphone_commands(dispatcher);
  project::register_project_commands(dispatcher);
  media::register_media_commands(dispatcher);
  made::register_made_commands(dispatcher);
  proxies::register_proxy_commands(dispatcher);
  media::register_media_fetch_commands(dispatcher);
  net::register_net_commands(dispatcher);
  conversions::register_conversion_commands(dispatcher);
  updates::register_update_commands(dispatcher);
  speech::register_speech_commands(dispatcher);
  voice::register_voice_commands(dispatcher);
  exports::register_export_commands(dispatcher);
  studio::register_studio_commands(dispatcher);
}

}  // namespace durira::app
