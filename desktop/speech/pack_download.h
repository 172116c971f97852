// speech_download: every file of a speech pack fetched over HTTPS from the allowed hosts, resumed from
// its ".part" file with a Range request, checked by size and SHA-256, and given its receipt; progress
// for the whole pack on a channel; one download at a time, stopped by speech_stop_download.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/net/request_registry.h"
#include "core/speech/packs.h"
#include "desktop/speech/speech_settings.h"

namespace durira::app {
struct App;
}
namespace durira::ipc {
class Call;
}

namespace durira::speech {

struct DownloadError {
  enum class Kind { Refused, Network, NoRoom, BadFile, Disk, Stopped };
  Kind kind;
  std::string message;
};

inline constexpr std::string_view kRedirectRefused = "a redirect to a host Durira does not download models from";
inline constexpr uint64_t kRoomMargin = uint64_t{200} << 20;

// The host rule of a download address; `first` is the manifest's address when judging a redirect.
bool model_address_allowed(std::string_view address, std::optional<std::string_view> first,
                           const std::vector<ModelHost>& hosts);
// Why a redirect is not followed, after `visited` addresses (the manifest's counts); none to follow it.
std::optional<std::string> redirect_refusal(std::size_t visited, std::string_view address, std::string_view first,
                                            const std::vector<ModelHost>& hosts);
// "the drive has N MB free, and this needs M MB".
DownloadError no_room(uint64_t free, uint64_t need);

// The progress of one file: its first and last calls and at most one call per MiB in between.
class FileProgress {
 public:
  explicit FileProgress(std::function<void(uint64_t held)> send) : send_(std::move(send)) {}
  void operator()(uint64_t held, uint64_t size);

 private:
  std::function<void(uint64_t)> send_;
  std::optional<uint64_t> last_;
};

// One pack file into `target` (the pack folder joined with its relative path), unless it is ready already. A
// link at the pack folder, a folder in it or the file's ".part" name is refused, and nothing is written through it.
Status<DownloadError> download_pack_file(const PackEntry& entry, const std::filesystem::path& target,
                                         net::CancelSignal& cancel, FileProgress& progress,
                                         const SpeechSettings& settings);

void speech_download(app::App& app, ipc::Call call);

}  // namespace durira::speech
