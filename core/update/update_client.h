// The update service's HTTP side, through the program's HTTP client: the client for one accepted
// service address, the manifest's address, capped reads of the two small files, and the installer's
// download.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/net/http_client.h"
#include "core/update/manifest.h"

namespace durira::update {

inline constexpr std::size_t kUpdateFileLimit = 65536;

struct UpdateClient {
  std::string address;  // normalised
  bool loopback = false;
  std::shared_ptr<net::HttpClient> http;
};

// `base` must be `service_address` (once trailing "/" are removed and both are normalised) or loopback
// http, without credentials. `ca_file` names the certificates trusted instead of the system's.
UpdateResult<UpdateClient> update_client(std::string_view base, std::string_view service_address,
                                         std::string ca_file = {});

std::string manifest_url(const UpdateClient& client, UpdateChannel channel);

// Reads an answer's body under a size limit, announced or counted.
class CappedBody {
 public:
  explicit CappedBody(std::size_t limit) : limit_(limit) {}
  // The announced length; false when it is over the limit.
  bool announce(std::uint64_t length);
  // False, keeping nothing more, once the bytes would exceed the limit.
  bool take(std::string_view chunk);
  bool too_long() const { return too_long_; }
  std::string& bytes() { return bytes_; }

 private:
  std::size_t limit_;
  bool too_long_ = false;
  std::string bytes_;
};

// A GET of one of the two small files with `Accept` set; NotPublished for 404.
UpdateResult<std::string> fetch_update_file(const UpdateClient& client, const std::string& address,
                                            std::string_view accept);

// The largest installer taken; a longer answer, announced or counted, fails its download.
inline constexpr std::uint64_t kInstallerLimit = std::uint64_t(1) << 30;

// What the installer's download answers when it fails.
struct DownloadFailure {
  std::string text;
  bool local = false;  // the file could not be written, rather than the transfer failing
};

// Downloads the installer into the empty file open at `fd`, at most `limit` bytes:
// `on_chunk(received, total or 0)` after each chunk; 900 s for the whole. Answers the bytes written.
Result<std::uint64_t, DownloadFailure> download_installer(
    const UpdateClient& client, const std::string& address, int fd,
    const std::function<void(std::uint64_t received, std::uint64_t total)>& on_chunk,
    std::uint64_t limit = kInstallerLimit);

}  // namespace durira::update
