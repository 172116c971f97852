/*
 * Turns an update manifest into one release for the processor this program was built for, then
 * checks and starts the installer that was downloaded for it. The release carries the signature
 * text from read_release to start_installer, which verifies the file on disk against it before
 * making it runnable. The file object owns a private folder and deletes it when destroyed, unless
 * the start succeeded and ownership was given up. Failures come back as a kind and a text, where
 * bad keys and signatures have a kind of their own.
 */
#include "core/update/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/platform/files.h"
#include "core/platform/spawn.h"
#include "core/update/manifest_date.h"
#include "core/update/minisign.h"

namespace durira::update {
namespace {

#if defined(__x86_64__)
constexpr std::string_view kProcessor = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kProcessor = "aarch64";
#else
constexpr std::string_view kProcessor = "unknown";
#endif

UpdaterFailure other(std::string text) { return {UpdaterFailure::Kind::Other, std::move(text)}; }
UpdaterFailure signature_failure(std::string text) { return {UpdaterFailure::Kind::Signature, std::move(text)}; }

std::optional<std::string> text_of(const nlohmann::json& value, const char* key) {
  auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Takes the code as an argument, so a caller can save errno before cleaning up and still describe
// the first failure.
std::string os_text(int code) { return platform::OsError{code}.text(); }

}  // namespace

std::string_view installer_target() {
  // The string is static because the returned view points into it and must stay valid after the
  // call.
  static const std::string target = "linux-" + std::string(kProcessor) + "-run";
  return target;
}

std::string_view platform_target() {
  static const std::string target = "linux-" + std::string(kProcessor);
  return target;
}

bool is_rfc3339(std::string_view s) { return parse_rfc3339(s).has_value(); }

UpdaterResult<Release> read_release(const nlohmann::json& manifest) {
  Release release;
  auto version = text_of(manifest, "version");
  if (!version) return fail(other("the update manifest has no version"));
  release.version = *version;
  release.notes = text_of(manifest, "notes");
  // A null date counts as no date, but a value that is not text or not a valid date-time fails the
  // whole release.
  if (auto date = manifest.find("pub_date"); date != manifest.end() && !date->is_null()) {
    if (!date->is_string() || !is_rfc3339(date->get<std::string>()))
      return fail(other("invalid value for `pub_date`: it is not an RFC 3339 date and time"));
    release.date = date->get<std::string>();
  }
  const auto& platforms = manifest.at("platforms");
  const nlohmann::json* entry = nullptr;
  // The more specific name is tried first, so on x86_64 "linux-x86_64-run" wins over
  // "linux-x86_64". The first name found ends the search: if its entry is malformed, the release
  // fails and the other name is not tried.
  for (std::string_view name : {installer_target(), platform_target()}) {
    if (auto it = platforms.find(std::string(name)); it != platforms.end()) {
      entry = &*it;
      release.target = std::string(name);
      break;
    }
  }
  if (!entry) return fail(other("the update has no installer for " + std::string(platform_target())));
  auto url = entry->is_object() ? text_of(*entry, "url") : std::nullopt;
  auto signature = entry->is_object() ? text_of(*entry, "signature") : std::nullopt;
  if (!url || !signature)
    return fail(other("the installer entry " + release.target + " needs a text `url` and a text `signature`"));
  release.installer_url = *url;
  release.signature = *signature;
  return release;
}

UpdaterResult<InstallerFile> InstallerFile::create() {
  std::error_code error;
  std::string folder = (std::filesystem::temp_directory_path(error) / "durira-update-XXXXXX").string();
  // On an error the path above was built from an empty folder name, so it is replaced as a whole.
  if (error) folder = "/tmp/durira-update-XXXXXX";
  // mkdtemp overwrites the six X's in place, so from here on the string holds the real folder
  // name.
  if (!mkdtemp(folder.data())) return fail(other("no folder for the installer: " + os_text(errno)));
  std::filesystem::path file = std::filesystem::path(folder) / "durira-update-installer";
  // O_EXCL fails if the name already exists, so the descriptor always belongs to a file made by
  // this call.
  platform::UniqueFd fd(open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) {
    // The code is saved first because rmdir may overwrite errno.
    const int code = errno;
    rmdir(folder.c_str());
    return fail(other("the installer could not be written: " + os_text(code)));
  }
  return InstallerFile(std::move(fd), std::move(file));
}

// Exchanging the path for an empty one leaves the source owning nothing, so its destructor cannot
// delete the file that has moved here.
InstallerFile::InstallerFile(InstallerFile&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::exchange(other.path_, {})) {}

InstallerFile& InstallerFile::operator=(InstallerFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is deleted before the new one is taken over; without the self check
    // above, an object assigned to itself would delete its own file.
    remove();
    fd_ = std::move(other.fd_);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

InstallerFile::~InstallerFile() { remove(); }

// An empty path means there is nothing to delete, as after a move or keep(). The file goes before
// its folder because rmdir removes only empty folders.
void InstallerFile::remove() {
  fd_.reset();
  if (path_.empty()) return;
  unlink(path_.c_str());
  rmdir(path_.parent_path().c_str());
  path_.clear();
}

namespace {

// The key and signature texts read, or the failure of either.
UpdaterResult<std::pair<MinisignKey, MinisignSignature>> read_key_and_signature(std::string_view signature,
                                                                                std::string_view key) {
  // The key is read before the signature, so when both are unreadable the failure names the key.
  auto key_text = decode_base64_text(key);
  auto parsed_key = key_text ? read_minisign_key(*key_text) : std::nullopt;
  if (!parsed_key) return fail(signature_failure("the update key cannot be read"));
  auto signature_text = decode_base64_text(signature);
  if (!signature_text) return fail(signature_failure("the installer's signature is not Base64 of a text"));
  auto parsed = read_minisign_signature(*signature_text);
  if (!parsed) return fail(signature_failure("the installer's signature cannot be read"));
  return std::pair(*parsed_key, std::move(*parsed));
}

const char* const kDoesNotVerify = "the installer does not verify with the update key";

}  // namespace

Status<UpdaterFailure> verify_installer(std::string_view bytes, std::string_view signature, std::string_view key) {
  ASSIGN_OR_RETURN(auto read, read_key_and_signature(signature, key));
  if (!minisign_verifies(read.first, read.second, bytes)) return fail(signature_failure(kDoesNotVerify));
  return Unit{};
}

Status<UpdaterFailure> verify_installer_file(int fd, std::string_view signature, std::string_view key) {
  ASSIGN_OR_RETURN(auto read, read_key_and_signature(signature, key));
  if (!minisign_verifies_file(read.first, read.second, fd)) return fail(signature_failure(kDoesNotVerify));
  return Unit{};
}

Status<UpdaterFailure> start_installer(const Release& release, InstallerFile& file, std::string_view key) {
  // A file still open for writing cannot be started, so it is closed and checked through a new descriptor.
  file.close();
  platform::UniqueFd fd(open(file.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return fail(other("the installer could not be read: " + os_text(errno)));
  if (auto verified = verify_installer_file(fd.get(), release.signature, key); !verified) return verified;
  // The mode is changed through the descriptor that was just verified, not by looking the path up
  // again. 0500 lets the owner read and run the file but not write it.
  if (fchmod(fd.get(), 0500) != 0) return fail(other("the installer could not be made runnable: " + os_text(errno)));
  fd.reset();

  // The installer outlives the program, in a session of its own, with none of the program's descriptors.
  pid_t pid = 0;
  const int started = platform::start_process({{file.path().string(), "--passive"}, {}, {}, true}, pid);
  if (started != 0) return fail(other("the installer could not be started: " + os_text(started)));
  // Ownership is given up only after a successful start, so after each failure above the file is
  // still deleted with its object. The path is empty from here on.
  file.keep();
  return Unit{};
}

}  // namespace durira::update
