/*
 * Builds the fixed configuration once the embedded page proves to hold an entry file, and looks up
 * windows by label.
 */
#include "desktop/app/context.h"

#include "core/platform/known_folders.h"
#include "desktop/host/embedded_files.h"

namespace durira::app {

Result<AppContext> build_context() {
  bool has_entry = false;
  for (const host::EmbeddedFile& file : host::embedded_files()) has_entry = has_entry || file.path == "/index.html";
  if (!has_entry) return fail("the embedded page has no index.html");
  return AppContext{
      std::string(platform::kApplicationId), "Durira", {{"main", "Durira", "index.html", 1280, 720, 1024, 600}}};
}

// The pointer leads into `context.windows`: it is valid while the context lives and its vector is
// unchanged.
const WindowDefinition* find_window(const AppContext& context, std::string_view label) {
  for (const WindowDefinition& window : context.windows)
    if (window.label == label) return &window;
  return nullptr;
}

}  // namespace durira::app
