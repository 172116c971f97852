// The third-party notices stand beside the built program and name every library it is linked against.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "desktop/host/child_process.h"

namespace {

// A file that cannot be opened reads as an empty string, which the test's first assertion turns
// into a failure.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The component each shared library of the program belongs to, as the notices name it.
std::string component_of(const std::string& library) {
  // Keys are the starts of file names, so "libsw" covers both libswscale and libswresample. The
  // dot in "libc.so" keeps it from matching names such as libcurl or libcrypto.
  const std::pair<const char*, const char*> components[] = {
      {"libav", "FFmpeg"},
      {"libsw", "FFmpeg"},
      {"libcrypto", "OpenSSL"},
      {"libssl", "OpenSSL"},
      {"libsqlite3", "SQLite"},
      {"libsecret", "libsecret"},
      {"libglib", "GLib"},
      {"libgio", "GIO"},
      {"libgobject", "GObject"},
      {"libbrotli", "Brotli"},
      {"libsodium", "libsodium"},
      {"libcurl", "libcurl"},
      {"libc.so", "GNU C Library"},
      {"libm.so", "GNU C Library"},
      {"libstdc++", "GNU C++ library"},
      {"libgcc_s", "GCC's runtime"},
      {"libidn2", "libidn2"},
      {"libicu", "ICU"},
  };
  for (const auto& [prefix, name] : components)
    if (library.rfind(prefix, 0) == 0) return name;
  // An empty name marks an unknown library, so a newly linked dependency fails the test until it
  // has a row above.
  return "";
}

TEST(ThirdPartyNotices, StandBesideTheProgramAndNameWhatItLinks) {
  const std::filesystem::path binary = DURIRA_BINARY;
  const std::string notices = read_text(binary.parent_path() / "third-party-notices.txt");
  ASSERT_FALSE(notices.empty()) << "no third-party-notices.txt beside " << binary;
  // The copy beside the program must match, byte for byte, the text in the page's sources.
  EXPECT_EQ(notices,
            read_text(std::filesystem::path(DURIRA_SOURCE_DIR) / "frontend/src/ui/about/third-party-notices.txt"));

  // The dynamic section lists the direct dependencies, not the libraries those load in turn.
  auto dynamic = durira::host::run_and_capture({"readelf", "-d", binary.string()});
  ASSERT_TRUE(dynamic) << dynamic.error();
  std::istringstream lines(dynamic->out);
  int needed = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto open = line.find("Shared library: [");
    if (open == std::string::npos) continue;
    // The marker is 17 characters long. For "Shared library: [libm.so.6]" the closing bracket is
    // 26 past `open`, and 26 - 17 = 9 characters give "libm.so.6".
    const std::string library = line.substr(open + 17, line.find(']', open) - open - 17);
    ++needed;
    const std::string component = component_of(library);
    EXPECT_FALSE(component.empty()) << library << " is linked but belongs to no known component";
    if (!component.empty()) {
      EXPECT_NE(notices.find(component), std::string::npos) << library << ": " << component;
    }
  }
  // Without this, output with no matching line would pass the loop unchecked.
  EXPECT_GT(needed, 0);
  // The libraries shipped beside the program are named by their file names.
  std::error_code ec;
  // With the error code, a missing speech folder gives an empty walk instead of an exception.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(binary.parent_path() / "speech", ec))
    if (entry.path().extension() == ".so") {
      EXPECT_NE(notices.find(entry.path().filename().string()), std::string::npos) << entry.path();
    }
  // Debian's FFmpeg is built with its GPL parts and with libx264.
  EXPECT_NE(notices.find("so as used here it is under the GNU GPL version 2 or later"), std::string::npos);
  EXPECT_NE(notices.find("libx264"), std::string::npos);
  // The notices must not also list FFmpeg under the LGPL alone.
  EXPECT_EQ(notices.find("FFmpeg (GNU LGPL"), std::string::npos);
}

}  // namespace
