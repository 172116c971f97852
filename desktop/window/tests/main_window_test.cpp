/*
 * Checks the settings main_window_config derives from the options, and how the log folder follows
 * from the environment.
 */
#include "desktop/window/main_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace durira::window {
namespace {

TEST(MainWindowConfig, EditorAndHarnessWindows) {
  MainWindowOptions editor;
  editor.port = 4100;
  editor.secret = "s";
  host::WindowConfig config = main_window_config(editor);
  EXPECT_EQ(config.title, "Durira");
  EXPECT_EQ(config.width, 1280);
  EXPECT_EQ(config.height, 720);
  EXPECT_EQ(config.port, 4100);
  EXPECT_EQ(config.cookie_name, "durira_session");
  EXPECT_TRUE(config.init_scripts.empty());

  // A copy of the editor's options, so the differences below come from the harness flag alone.
  MainWindowOptions harness = editor;
  harness.harness = true;
  config = main_window_config(harness);
  EXPECT_EQ(config.title, "Durira: Spike 1");
  EXPECT_EQ(config.init_scripts, (std::vector<std::string>{"window.__DURIRA_SPIKE__ = { spike: 1 };"}));
}

// Sets process-wide variables and leaves both unset for whatever runs after it.
TEST(MainWindowLogFolder, LogsInTheStateFolder) {
  ::setenv("XDG_STATE_HOME", "/srv/state", 1);
  EXPECT_EQ(log_folder(), std::filesystem::path("/srv/state/app.durira.desktop/logs"));
  ::setenv("XDG_STATE_HOME", "relative", 1);
  ::setenv("HOME", "/home/ann", 1);
  // A relative XDG_STATE_HOME is passed over, and the folder comes from HOME instead.
  EXPECT_EQ(log_folder(), std::filesystem::path("/home/ann/.local/state/app.durira.desktop/logs"));
  ::unsetenv("XDG_STATE_HOME");
  ::unsetenv("HOME");
  EXPECT_TRUE(log_folder().empty());
}

}  // namespace
}  // namespace durira::window
