// The studios' working drafts: one UTF-8 text of at most 4 MiB per studio in the open project's
// .durira/studios folder, kept byte for byte and replaced whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace durira {

inline constexpr uint64_t kMaxStudioStateBytes = 4194304;
inline constexpr std::string_view kStudiosFolder = ".durira/studios";
inline constexpr std::string_view kStudioNameRule =
    "a studio's state is named in lower-case letters, digits and dashes";
inline constexpr std::string_view kStudioStateTooBigToRead = "the studio's state is too big to read";
inline constexpr std::string_view kStudioStateTooBigToKeep = "the studio's state is too big to keep";
inline constexpr std::string_view kStudioStateNotText = "the studio's state is not text";

// 1 to 40 bytes, each a-z, 0-9 or "-".
bool is_studio_name(std::string_view name);

// The stored text, or none when the studio has no state. Refuses a link at or under .durira and anything but a
// regular file, without waiting on a FIFO.
Result<std::optional<std::string>> read_studio_state(const std::filesystem::path& root, std::string_view name);

// Replaces the stored text whole (a flushed temporary of its own, then a rename), or deletes it for none; a
// missing file counts as deleted.
Status<std::string> write_studio_state(const std::filesystem::path& root, std::string_view name,
                                       const std::optional<std::string>& state);

}  // namespace durira
