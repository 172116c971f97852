// The files of a harness run.
#pragma once

#include "core/base/result.h"
#include "core/platform/files.h"
#include "desktop/spikes/spike_options.h"

namespace durira::spikes {

// Opens the clip the harness plays, or "cannot open the clip {path}: {error}".
Result<platform::UniqueFd> open_spike_clip(const SpikeOptions& options);

}  // namespace durira::spikes
