// The files of a harness run: the clip it plays, the export it writes and its log beside --out.
#pragma once

#include <filesystem>

#include "core/base/result.h"
#include "desktop/spikes/spike_options.h"

namespace durira::spikes {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

struct SpikeFiles {
  FileHandle clip;
  FileHandle export_file;          // --out with the extension "mp4"
  FileHandle log;                  // --out with the extension "log", or none
  std::filesystem::path export_path;
  std::filesystem::path log_path;
};

// Opens the clip, creates the folder of --out, creates or truncates the export file and the log.
// Failures carry the harness's own sentences.
Result<SpikeFiles> open_spike_files(const SpikeOptions& options);

}  // namespace durira::spikes
