/*
 * Serves the page's spike calls: a command name becomes its index in kSpikeCommands, the runner is
 * handed a job, and the job switches on that index to a handler that answers the call. Reads and
 * writes of the clip and the export hold that file's own lock, while phases, log lines and the
 * report go through functions that take the state lock themselves. A finish call closes the run:
 * it builds the report, writes it, answers the page and then asks the program to exit.
 */
#include "desktop/spikes/spike_commands.h"

#include <memory>

#include "core/base/utf8.h"
#include "desktop/ipc/raw_headers.h"
#include "desktop/spikes/spike_report.h"

namespace durira::spikes {
namespace {

using nlohmann::json;

constexpr const char* kRawOnly = "spike_write takes raw bytes";
constexpr const char* kNoPosition = "spike_write needs an x-position header";

// The pointer leads into `state` and the file is not locked yet; the caller takes its lock before
// using the descriptor.
Result<LockedFile*> spike_file(SpikeState& state, const ipc::Call& call) {
  ASSIGN_OR_RETURN(std::string file, call.text("file"));
  if (file == "clip") return &state.clip;
  if (file == "export") return &state.exported;
  return fail("no spike file " + file);
}

nlohmann::ordered_json spike_config_json(const SpikeState& state) {
  const SpikeOptions& options = state.options;
  // A path may hold bytes that are not UTF-8, which JSON text cannot carry, so the clip path is
  // repaired first.
  return {{"label", options.label},
          {"clip", utf8::repair(options.clip)},
          {"previewSeconds", options.preview_seconds},
          {"warmupSeconds", options.warmup_seconds},
          {"exportSeconds", options.export_seconds},
          {"videoCodec", "avc"},
          {"audioCodec", "aac"}};
}

void spike_size(SpikeState& state, ipc::Call& call) {
  ASSIGN_OR_RETURN(LockedFile * file, spike_file(state, call), call.rejecter());
  std::lock_guard hold(file->lock);
  call.answer(platform::file_size(file->fd.get()));
}

void spike_read(SpikeState& state, ipc::Call& call) {
  ASSIGN_OR_RETURN(std::uint64_t start, call.unsigned_whole("start"), call.rejecter());
  ASSIGN_OR_RETURN(std::uint64_t end, call.unsigned_whole("end"), call.rejecter());
  // The range is half open. `start < end` is tested first so that the unsigned subtraction cannot
  // wrap; 5..5 is refused, and a span of exactly kMaxSpikeRead still passes.
  if (!(start < end && end - start <= kMaxSpikeRead))
    return call.reject("bad range " + std::to_string(start) + ".." + std::to_string(end));
  ASSIGN_OR_RETURN(LockedFile * file, spike_file(state, call), call.rejecter());
  std::lock_guard hold(file->lock);
  ASSIGN_OR_RETURN(std::uint64_t length, platform::file_size(file->fd.get()), call.rejecter());
  // A range running past the end is cut, not refused: with 100 bytes in the file, 90..120 reads 10
  // bytes and 100..120 answers with none.
  const std::uint64_t stop = std::min(end, length);
  if (start >= stop) return call.resolve_bytes({});
  call.answer_bytes(platform::read_at(file->fd.get(), start, std::size_t(stop - start)));
}

// Only the export can be written. The body goes to the offset named in the header, so each call
// states its own place and no shared file position is involved.
void spike_write(SpikeState& state, ipc::Call& call) {
  RETURN_IF_ERROR(ipc::require_raw_body(call, kRawOnly), call.rejecter());
  auto position = ipc::header_number(call, "x-position");
  if (!position) return call.reject(kNoPosition);
  std::lock_guard hold(state.exported.lock);
  call.answer(platform::write_all_at(state.exported.fd.get(), *position, call.body()));
}

void spike_finish(SpikeState& state, ipc::Call& call) {
  const auto found = call.args().find("result");
  if (found == call.args().end()) return call.reject(call.argument_error("result", "the key is missing"));
  // A write still in progress ends first.
  { std::lock_guard hold(state.exported.lock); }
  // This sets the done flag, so a second finish, or one that comes after the watchdog's report,
  // gets nothing and is rejected.
  auto report = spike_report(state, *found, false);
  if (!report) return call.reject("the run has already been reported");
  // spike_report stores `ok` as a boolean whatever the page sent, so this read cannot throw on a
  // missing key or another type.
  const int code = (*report)["ok"].get<bool>() ? 0 : 1;
  if (auto written = write_spike_report(state, *report); !written) {
    spike_log_line(state, written.error());
    call.reject(written.error());
    // Nothing is left to end the run: the sampler and the watchdog have stopped with the report.
    if (state.request_exit) state.request_exit(1);
    return;
  }
  call.resolve(nullptr);
  if (state.request_exit) state.request_exit(code);
}

}  // namespace

void run_spike_command(SpikeState& state, std::size_t route, ipc::Call call) {
  // The case numbers are positions in kSpikeCommands; reordering that array means reordering these
  // cases too.
  switch (route) {
    case 0: return call.resolve_ordered(spike_config_json(state));
    case 1: return spike_size(state, call);
    case 2: return spike_read(state, call);
    case 3: return spike_write(state, call);
    case 4: {
      ASSIGN_OR_RETURN(std::string name, call.text("name"), call.rejecter());
      spike_phase(state, name);
      return call.resolve(nullptr);
    }
    case 5: {
      ASSIGN_OR_RETURN(std::string line, call.text("line"), call.rejecter());
      spike_log_line(state, line);
      return call.resolve(nullptr);
    }
    case 6: return spike_finish(state, call);
    default: return call.reject(std::string(call.name()) + " is not a harness command");
  }
}

std::optional<ipc::Route> SpikeCommands::route(std::string_view name) const {
  for (std::size_t i = 0; i < kSpikeCommands.size(); ++i)
    if (kSpikeCommands[i] == name) return i;
  return std::nullopt;
}

void SpikeCommands::invoke(ipc::Route route, ipc::Call call) {
  // std::function needs a copyable target, so the call is held through a shared pointer. The job
  // moves the call out when it runs, so it can be run only once.
  auto owned = std::make_shared<ipc::Call>(std::move(call));
  run_([this, route, owned] { run_spike_command(state_, route, std::move(*owned)); });
}

}  // namespace durira::spikes
