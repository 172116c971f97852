// Opens a web address in the user's default browser through xdg-open, the address passed as one
// argument and never through a shell.
#pragma once

#include <string>

namespace durira::platform {

// True once xdg-open has handed the address on (or is still busy with it after a few seconds);
// false when it could not start or reported a failure.
bool open_in_browser(const std::string& address);

}  // namespace durira::platform
