/*
 * Turns the options into a ready SpikeState, moving each opened descriptor into it as it goes. The
 * state is owned by a unique pointer until the end, so an early failure drops it along with the
 * files opened so far.
 */
#include "desktop/spikes/spike_files.h"

#include <system_error>

#include "core/base/utf8.h"

namespace durira::spikes {

namespace fs = std::filesystem;

// The copy is needed because replace_extension edits in place; only the last extension changes, so
// "run/a.b.json" gives "run/a.b.mp4".
fs::path export_path_of(const fs::path& out) { return fs::path(out).replace_extension("mp4"); }

fs::path log_path_of(const fs::path& out) { return fs::path(out).replace_extension("log"); }

Result<platform::UniqueFd> open_spike_clip(const SpikeOptions& options) {
  auto clip = platform::open_for_reading(options.clip);
  if (!clip) return fail("cannot open the clip " + utf8::repair(options.clip) + ": " + clip.error().text());
  return std::move(*clip);
}

Result<std::unique_ptr<SpikeState>> open_spike_state(SpikeOptions options) {
  auto state = std::make_unique<SpikeState>();
  ASSIGN_OR_RETURN(state->clip.fd, open_spike_clip(options));
  const fs::path out = options.out;
  // A bare name such as "out.json" has no parent path, and then there is no folder to make.
  if (const fs::path folder = out.parent_path(); !folder.empty()) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(utf8::repair(folder.string()) + ": " + platform::OsError{error.value()}.text());
  }
  const fs::path exported = export_path_of(out);
  auto export_file = platform::create_or_truncate(exported);
  if (!export_file) return fail(utf8::repair(exported.string()) + ": " + export_file.error().text());
  state->exported.fd = std::move(*export_file);
  const fs::path log = log_path_of(out);
  if (auto log_file = platform::create_or_truncate(log)) state->log = std::move(*log_file);
  state->export_path = exported.string();
  state->log_path = log.string();
  // Moved last, since the steps above still read the options.
  state->options = std::move(options);
  return state;
}

}  // namespace durira::spikes
