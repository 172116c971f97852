// `media_fetch` and `media_fetch_cancel`: stock clips downloaded into the open project.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::media {

void register_media_fetch_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::media
