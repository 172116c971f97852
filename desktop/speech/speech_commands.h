// The speech commands: speech_status, speech_recognise, speech_end, speech_download,
// speech_stop_download, and the subtitle file commands subtitles_open and subtitles_save.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::speech {

void register_speech_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::speech
