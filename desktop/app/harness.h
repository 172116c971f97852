// Harness mode: the measuring page in the one window, served by the harness commands alone, with the
// memory sampler and the watchdog running until the report ends the program.
#pragma once

#include <memory>

#include "desktop/app/context.h"
#include "desktop/spikes/spike_state.h"

namespace durira::app {

inline constexpr const char* kHarnessWindowClosed = "the harness window closed before the run finished";

// Runs the harness until its report (0 or 1) or the watchdog (3) ends it; 101 when the window cannot start.
int run_harness(std::unique_ptr<spikes::SpikeState> state, const AppContext& context);

}  // namespace durira::app
