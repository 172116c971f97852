// A private home for a test: a fresh folder with its own XDG folders, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace durira::testing {

inline std::filesystem::path fresh_folder(const std::string& label) {
  const char* base = std::getenv("DURIRA_TEST_TMP");
  std::filesystem::path parent = base ? base : std::filesystem::temp_directory_path();
  std::random_device random;
  std::filesystem::path folder = parent / (label + "-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return std::filesystem::canonical(folder);
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Sets HOME and the XDG folders to a fresh folder; Videos is set up unless `with_videos` is false.
class ScratchHome : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fresh_folder("home");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    set_user_dirs("XDG_VIDEOS_DIR=\"$HOME/Videos\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }
  void set_user_dirs(const std::string& text) { write_file(home / ".config/user-dirs.dirs", text); }
  std::filesystem::path projects_dir() const { return home / "Videos" / "Durira Projects"; }
  std::filesystem::path recent_file() const { return home / ".local/share/app.durira.desktop/recent-projects.json"; }

  std::filesystem::path home;
};

}  // namespace durira::testing
