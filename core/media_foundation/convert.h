// Converting a file to an MP4 copy with H.264 video and AAC sound: decode, scale, measure the
// frame rate from the first pictures, encode, report progress, honour pause and stop.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/media_foundation/ffmpeg_layer.h"
#include "core/media_foundation/pause_gate.h"
#include "core/media_foundation/worker_lines.h"

namespace durira::media {

inline constexpr std::string_view kStoppedText = "the conversion was stopped";
inline constexpr std::string_view kChangesPartWayText =
    "this file changes its picture size or its sound part-way, which Durira cannot convert yet";

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Called with the share done, 0 to 1, at most once per whole percent and once more with 1.0.
using ConvertProgress = std::function<void(double)>;

// The requested size, when given, is 2 ... 16384 per side. The target is written in place; on
// failure it is left incomplete for the caller to delete.
Result<Converted, ConvertError> convert_media(const std::string& source, const std::string& target,
                                              std::optional<PictureSize> size, PauseGate& gate,
                                              const ConvertProgress& progress);

}  // namespace durira::media
