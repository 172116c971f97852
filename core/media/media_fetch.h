// Stock clips downloaded straight into the open project: the answer streamed into a staged file
// under .durira/incoming, progress reported every 512 KiB, and the file kept in media/ like a made
// file, only in the project it was fetched for. Every failure leaves nothing behind.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/base/result.h"
#include "core/net/http_bridge.h"
#include "core/project/media_import.h"
#include "core/project/projects.h"

namespace durira {

inline constexpr std::uint64_t kMaxFetchBytes = 1073741824;
inline constexpr std::uint64_t kFetchProgressStep = 524288;
inline constexpr std::string_view kFetchProjectClosed = "the project this clip was fetched for is closed";

// The running fetches' cancel flags by the page's id.
class MediaFetches {
 public:
  // Enters a new flag under the id, replacing an entry of the same id.
  std::shared_ptr<std::atomic<bool>> begin(std::uint32_t id);
  void end(std::uint32_t id);
  // Sets the flag of a running fetch; an unknown id is ignored.
  void cancel(std::uint32_t id);
  std::size_t size();

 private:
  std::mutex lock_;
  std::map<std::uint32_t, std::shared_ptr<std::atomic<bool>>> running_;
};

struct MediaFetchProgress {
  std::uint32_t id;
  std::uint64_t held;
  std::optional<std::uint64_t> total;
};

struct MediaFetchRequest {
  std::uint32_t id;
  std::string_view url;
  std::string_view name;
  std::uint64_t max_bytes;
};

using BridgeSource = std::function<net::NetResult<std::shared_ptr<net::HttpBridge>>()>;
using FetchProgressSink = std::function<void(const MediaFetchProgress&)>;

Result<ImportedFile> media_fetch(Projects& projects, MediaFetches& fetches, const BridgeSource& bridge,
                                 const MediaFetchRequest& request, const FetchProgressSink& progress);

}  // namespace durira
