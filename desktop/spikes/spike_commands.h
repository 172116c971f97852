// The harness dispatcher: the seven commands the measuring page uses, in place of the editor's. Each
// runs to completion on the one thread that serves them, one at a time.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "desktop/ipc/call.h"
#include "desktop/spikes/spike_state.h"

namespace durira::spikes {

inline constexpr std::array<std::string_view, 7> kSpikeCommands = {
    "spike_config", "spike_size", "spike_read", "spike_write", "spike_phase", "spike_log", "spike_finish"};

inline constexpr std::uint64_t kMaxSpikeRead = std::uint64_t(64) << 20;

// Runs the command `kSpikeCommands[route]` and answers the call.
void run_spike_command(SpikeState& state, std::size_t route, ipc::Call call);

class SpikeCommands final : public ipc::CallHandler {
 public:
  using Runner = std::function<void(std::function<void()>)>;
  SpikeCommands(SpikeState& state, Runner run) : state_(state), run_(std::move(run)) {}

  std::optional<ipc::Route> route(std::string_view name) const override;
  void invoke(ipc::Route route, ipc::Call call) override;

 private:
  SpikeState& state_;
  Runner run_;
};

}  // namespace durira::spikes
