// The made-media commands: media_made_begin, media_made_write, media_made_finish and media_made_discard.
#pragma once

#include "desktop/ipc/dispatcher.h"

namespace durira::made {

void register_made_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::made
