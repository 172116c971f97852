/*
 * Picks the window labelled "main" and passes it to open_main_window; a missing definition or
 * failed opening is returned as an error.
 */
#include "desktop/app/setup.h"

#include "desktop/app/main_window.h"

namespace durira::app {

Status<> setup(App& app, const AppContext& context, host::Server& server, std::string_view secret) {
  const WindowDefinition* window = find_window(context, "main");
  if (!window) return fail("the configuration has no window \"main\"");
  return open_main_window(app, *window, server, secret);
}

}  // namespace durira::app
