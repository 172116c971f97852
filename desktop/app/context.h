// The application's fixed configuration: identity, the main window and the embedded page.
#pragma once

#include <string>
#include <vector>

#include "core/base/result.h"

namespace durira::app {

struct WindowDefinition {
  std::string label;
  std::string title;
  std::string url;  // the page file the window opens
  int width, height;
  int min_width, min_height;
};

struct AppContext {
  std::string identifier;
  std::string product_name;
  std::vector<WindowDefinition> windows;
};

// Fails when the embedded page has no entry file.
Result<AppContext> build_context();

// The window of that label, or none.
const WindowDefinition* find_window(const AppContext& context, std::string_view label);

}  // namespace durira::app
