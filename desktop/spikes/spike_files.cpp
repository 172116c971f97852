#include "desktop/spikes/spike_files.h"

#include "core/base/utf8.h"

namespace durira::spikes {

Result<platform::UniqueFd> open_spike_clip(const SpikeOptions& options) {
  auto clip = platform::open_for_reading(options.clip);
  if (!clip) return fail("cannot open the clip " + utf8::repair(options.clip) + ": " + clip.error().text());
  return std::move(*clip);
}

}  // namespace durira::spikes
