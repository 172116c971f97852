// A private home for a test: a fresh folder with its own XDG folders, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/project/tests/scratch.h"

namespace durira::testing {

// Sets HOME and the XDG folders to a fresh folder, with Videos and Documents set up.
class ScratchHome : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    set_user_dirs("XDG_VIDEOS_DIR=\"$HOME/Videos\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
  }
  void set_user_dirs(const std::string& text) { write_file(home / ".config/user-dirs.dirs", text); }
  std::filesystem::path projects_dir() const { return home / "Videos" / "Durira Projects"; }
  std::filesystem::path recent_file() const { return home / ".local/share/app.durira.desktop/recent-projects.json"; }

  ScratchFolder folder_;
  const std::filesystem::path home = folder_.path();
};

}  // namespace durira::testing
