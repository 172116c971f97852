// The files of a harness run: the clip it plays, and beside the report the exported clip and the log.
#pragma once

#include <filesystem>
#include <memory>

#include "core/base/result.h"
#include "core/platform/files.h"
#include "desktop/spikes/spike_options.h"
#include "desktop/spikes/spike_state.h"

namespace durira::spikes {

// The report's path with its extension replaced by "mp4" and by "log" (added when it has none).
std::filesystem::path export_path_of(const std::filesystem::path& out);
std::filesystem::path log_path_of(const std::filesystem::path& out);

// Opens the clip the harness plays, or "cannot open the clip {path}: {error}".
Result<platform::UniqueFd> open_spike_clip(const SpikeOptions& options);

// The start of harness mode, in order: the clip opened, the report's folder made, the export file
// created or emptied, the log file created when it can be (else the run logs to standard error only).
// The first failure is the answer: "cannot open the clip …", "{folder}: {reason}" or "{export}: {reason}".
Result<std::unique_ptr<SpikeState>> open_spike_state(SpikeOptions options);

}  // namespace durira::spikes
