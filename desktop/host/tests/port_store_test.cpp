/*
 * Writes a port into a fresh folder of this process and reads it back, then overwrites the file
 * with texts that must not count as a port.
 */
#include "desktop/host/port_store.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace durira::host {
namespace {

std::filesystem::path scratch() {
  const char* base = std::getenv("DURIRA_TEST_TMP");
  auto folder = std::filesystem::path(base ? base : "/tmp") / ("port-store-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  return folder;
}

TEST(PortStore, RemembersAPortAndIgnoresWhatIsNotOne) {
  const auto folder = scratch() / "app.durira.desktop";
  EXPECT_FALSE(remembered_port(folder));
  ASSERT_TRUE(remember_port(folder, 41234));
  EXPECT_EQ(remembered_port(folder), 41234);
  // "80" and "70000" are numbers outside the accepted range; "4123x" must not pass as 4123.
  for (const char* text : {"", "abc", "80", "70000", "4123x", "-5", " 41234"}) {
    std::ofstream(folder / "port", std::ios::trunc) << text;
    EXPECT_FALSE(remembered_port(folder)) << text;
  }
  std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace durira::host
