// The harness's memory sampling into the phases, and its JSON report: the page's result with the run's
// own facts put over it, every object's keys in ascending byte order, two-space indentation.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "desktop/spikes/process_tree.h"
#include "desktop/spikes/spike_state.h"

namespace durira::spikes {

inline constexpr int kSampleIntervalMs = 100;
inline constexpr const char* kHarnessName = "durira-desktop 0.1.1 --spike 1";

// Raises the current phase's maxima by one sample of the tree; false once the run is done.
bool record_sample(SpikeState& state, const TreeSample& sample);
// One sample of this process's tree into the current phase; false once the run is done.
bool sample_memory(SpikeState& state);

// Ends the current phase and starts `name`, logs "phase {name}" and takes one sample.
void spike_phase(SpikeState& state, const std::string& name);

// The report of a finished run, which sets the done flag (so the sampler stops). The watchdog's
// report has `ok` false and `error`. Nothing when the run has already been reported.
std::optional<nlohmann::json> spike_report(SpikeState& state, nlohmann::json result, bool watchdog);
// The report's bytes: the JSON with two-space indentation and one final line break.
std::string report_text(const nlohmann::json& report);
// Writes the report to the --out path through a temporary file beside it and logs "wrote {path}";
// "{path}: {reason}" on failure.
Status<> write_spike_report(SpikeState& state, const nlohmann::json& report);

}  // namespace durira::spikes
