/*
 * Tells whether the key compiled into the program holds anything but white space; with none
 * defined, it does not.
 */
#include "desktop/updates/update_key.h"

#ifndef DURIRA_UPDATE_KEY
#define DURIRA_UPDATE_KEY ""
#endif

namespace durira::updates {

bool self_update_enabled() {
  constexpr std::string_view key = DURIRA_UPDATE_KEY;
  for (char c : key)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return true;
  return false;
}

}  // namespace durira::updates
