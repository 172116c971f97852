// The updater: turns a verified manifest into the release of this computer, checks the installer's
// minisign signature with the update key, and starts a checked installer.
//
// The installer is an executable package file. It is downloaded into a file of its own in a new private
// folder (mode 0700) under the temporary folder; installing checks that file again, makes it mode 0500
// and starts it as `<file> --passive` in a session of its own, with standard streams on /dev/null; the
// program then ends.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/platform/files.h"

namespace durira::update {

// What the updater made of the manifest for this computer.
struct Release {
  std::string version;
  std::string installer_url;
  std::string signature;  // Base64 of the installer's minisign signature file
  std::optional<std::string> date;
  std::optional<std::string> notes;
  std::string target;  // the `platforms` entry used
};

struct UpdaterFailure {
  enum class Kind { Signature, Network, Other };
  Kind kind;
  std::string text;
};

template <class T>
using UpdaterResult = Result<T, UpdaterFailure>;

// "linux-x86_64-run", then "linux-x86_64" (with the processor this program was built for).
std::string_view installer_target();
std::string_view platform_target();

// Whether `text` is an RFC 3339 date-time.
bool is_rfc3339(std::string_view text);

// Reads the release from the manifest's JSON. Only failures that make a release unusable fail.
UpdaterResult<Release> read_release(const nlohmann::json& manifest);

// The installer's file: created empty (mode 0600) in a new private folder, open for writing. The file
// and its folder are removed with this object unless an installer was started from it.
class InstallerFile {
 public:
  static UpdaterResult<InstallerFile> create();
  InstallerFile(InstallerFile&& other) noexcept;
  InstallerFile& operator=(InstallerFile&& other) noexcept;
  InstallerFile(const InstallerFile&) = delete;
  ~InstallerFile();

  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }
  // Closes the file for good, before it is started.
  void close() { fd_.reset(); }
  // Leaves the file and its folder in place (the installer started from it may read itself).
  void keep() { path_.clear(); }

 private:
  void remove();

  InstallerFile(platform::UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  platform::UniqueFd fd_;
  std::filesystem::path path_;  // empty once kept
};

// The installer's signature holds for `bytes`, or the whole file open at `fd`, under the trimmed key text.
Status<UpdaterFailure> verify_installer(std::string_view bytes, std::string_view signature, std::string_view key);
Status<UpdaterFailure> verify_installer_file(int fd, std::string_view signature, std::string_view key);

// Checks the downloaded file again and starts it; returns on success once the installer has been started
// (the caller then ends the program) and on failure.
Status<UpdaterFailure> start_installer(const Release& release, InstallerFile& file, std::string_view key);

}  // namespace durira::update
