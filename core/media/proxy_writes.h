// Proxies the page encodes and streams back: staged in .durira/proxies, moved onto the media file's proxy name
// and recorded in the index only while the project they were made for is still open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/media/streamed_writes.h"
#include "core/project/index/project_index.h"
#include "core/project/part_file.h"
#include "core/project/projects.h"

namespace durira {

inline constexpr std::string_view kNoSuchProxy = "there is no such proxy";
inline constexpr std::string_view kProxyProjectClosed = "the project this proxy was made for is closed";
inline constexpr std::string_view kProxySourceGone = "the file was removed while its proxy was made";

struct ProxyWrite {
  std::filesystem::path root;  // the project open at begin
  PartFile file;               // its target is the proxy path of `path`
  std::string path;            // the media path the proxy stands in for
  std::string proxy_file;      // project-relative text of the proxy
};

// Records the row in the open project's index when that project is still the one of `root`: true when recorded,
// false when another project is open, or the sentence of a failure ("no project is open" among them).
Result<bool> put_open_project_proxy(Projects& projects, const std::filesystem::path& root, std::string_view path,
                                    std::string_view proxy_file, uint32_t width, uint32_t height);

// Every proxy row of the open project, in the index's order.
Result<std::vector<ProxyRow>> media_proxies(Projects& projects);

class ProxyWrites {
 public:
  Result<uint32_t> begin(Projects& projects, std::string_view path);
  Status<> write(uint32_t id, uint64_t position, std::string_view bytes);
  // Moves the staged proxy onto its name and records it. A proxy refused at this point leaves the media file's
  // earlier proxy, if it had one, in place with its row.
  Result<ProxyRow> finish(Projects& projects, uint32_t id, uint32_t width, uint32_t height);
  Status<> discard(uint32_t id);

  size_t size() { return writes_.size(); }

 private:
  StreamedWrites<ProxyWrite> writes_;
};

}  // namespace durira
