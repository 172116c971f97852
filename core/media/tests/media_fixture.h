// Projects in a scratch folder, one of them open, for the media command tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/project/projects.h"
#include "core/project/tests/scratch.h"

namespace durira::testing {

class MediaProject : public ::testing::Test {
 protected:
  void SetUp() override {
    root = make_project("project");
    ASSERT_TRUE(projects.set_open_project(root).ok());
  }

  std::filesystem::path make_project(const std::string& name) {
    std::filesystem::path made = scratch / name;
    std::filesystem::create_directories(made / ".durira");
    std::filesystem::create_directories(made / "media");
    return made;
  }

  size_t cached_handles() {
    auto held = projects.hold();
    std::lock_guard<std::mutex> cache_lock(held->project->handles.lock);
    return held->project->handles.cache.size();
  }

  ScratchFolder scratch;
  Projects projects;
  std::filesystem::path root;
};

// Bytes that differ at every position, so a shifted or cut range shows.
inline std::string pattern_bytes(size_t length, unsigned seed = 7) {
  std::string bytes(length, '\0');
  uint32_t state = seed;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace durira::testing
