// Stock clips downloaded straight into the open project: the answer streamed into a staged file
// under .durira/incoming, progress reported every 512 KiB, and the file kept in media/ like a made
// file, only in the project it was fetched for. Every failure leaves nothing behind.
#pragma once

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

// The running fetches' cancel signals by the page's id. A cancel ends a fetch at once, also while
// it waits for an answer.
class MediaFetches {
 public:
  // Enters a new signal under the id, replacing an entry of the same id; cancelled at once once closed.
  std::shared_ptr<net::CancelSignal> begin(std::uint32_t id);
  void end(std::uint32_t id);
  // Cancels a running fetch; an unknown id is ignored.
  void cancel(std::uint32_t id);
  // Cancels every running fetch (the project is closing).
  void cancel_all();
  // At the end of the run: cancels every fetch, running or yet to begin.
  void close();
  std::size_t size();

 private:
  std::mutex lock_;
  std::map<std::uint32_t, std::shared_ptr<net::CancelSignal>> running_;
  bool closed_ = false;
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
