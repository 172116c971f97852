// The records the page makes once per media file and keeps in the project index: probe records, thumbnails,
// filmstrip frames and sound peaks. The native side checks and stores them; the path text is the key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/project/projects.h"

namespace durira {

Result<std::optional<std::string>> media_probe(Projects& projects, std::string_view path);
Status<> media_set_probe(Projects& projects, std::string_view path, std::string_view probe);

// The stored JPEG, or empty when none is stored.
Result<std::string> media_thumb(Projects& projects, std::string_view path, uint32_t at_ms, uint32_t width);
Status<> media_put_thumb(Projects& projects, std::string_view path, uint32_t at_ms, uint32_t width,
                         std::string_view jpeg);
Result<std::string> media_frame(Projects& projects, std::string_view path, uint32_t at_ms, uint32_t height);
Status<> media_put_frame(Projects& projects, std::string_view path, uint32_t at_ms, uint32_t height,
                         std::string_view jpeg);

// The 4 little-endian bytes of the rate, then the stored peak bytes; empty when the file has no peaks.
Result<std::string> media_peaks(Projects& projects, std::string_view path);
Status<> media_put_peaks(Projects& projects, std::string_view path, uint32_t per_second, std::string_view data);

}  // namespace durira
