// The update verification key built into the program. An empty key (after trimming) means this
// build does not update itself.
#pragma once

#include <string_view>

namespace durira::updates {

// Whether the built-in key, trimmed of white space, is not empty.
bool self_update_enabled();

}  // namespace durira::updates
