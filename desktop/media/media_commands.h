// The media byte-read and cached-record commands: media_read, media_size, media_discard and the reads and
// writes of probe records, thumbnails, filmstrip frames and peaks.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::media {

void register_media_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::media
