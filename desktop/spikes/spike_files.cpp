#include "desktop/spikes/spike_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/base/utf8.h"

namespace durira::spikes {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

Result<SpikeFiles> open_spike_files(const SpikeOptions& options) {
  SpikeFiles files;
  files.clip = FileHandle(::open(options.clip.c_str(), O_RDONLY | O_CLOEXEC));
  if (!files.clip) return fail("cannot open the clip " + utf8::repair(options.clip) + ": " + std::strerror(errno));

  const std::filesystem::path out = options.out;
  if (const std::filesystem::path folder = out.parent_path(); !folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(utf8::repair(folder.string()) + ": " + error.message());
  }
  files.export_path = std::filesystem::path(out).replace_extension("mp4");
  files.export_file = FileHandle(::open(files.export_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!files.export_file) return fail(utf8::repair(files.export_path.string()) + ": " + std::strerror(errno));
  files.log_path = std::filesystem::path(out).replace_extension("log");
  files.log = FileHandle(::open(files.log_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  return files;
}

}  // namespace durira::spikes
