/*
 * Folds readings of the process tree into the current phase and, at the end, turns the phases and
 * the page's result into the JSON report. The sampler, the page's commands and the watchdog can
 * meet here, so the phases and the done flag are touched only under the state lock, while tree
 * walks, JSON building and file writing happen outside it. spike_report has to come before
 * write_spike_report, which only stores what it is given.
 */
#include "desktop/spikes/spike_report.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "core/base/utf8.h"
#include "core/project/project_files.h"
#include "desktop/diagnostics/system_facts.h"

namespace durira::spikes {
namespace {

using nlohmann::json;

constexpr const char* kMemoryWhat =
    "sums over the app process and every process under it (the Chromium browser, GPU, renderer and utility "
    "processes)";

json phase_json(const SpikePhase& phase) {
  return {{"name", phase.name},
          {"started_seconds", phase.started_seconds},
          {"seconds", phase.seconds},
          {"peak_working_set_bytes", phase.peak_working_set_bytes},
          {"peak_private_bytes", phase.peak_private_bytes},
          {"most_processes", phase.most_processes},
          {"samples", phase.samples}};
}

// The two peaks are the highest values of any phase, not sums over phases. The sum of process
// peaks comes from the last reading alone; since each process may have peaked at a different
// moment, peaks of 100 and 50 add up to 150 even if the tree never held 150 at once.
json memory_json(const std::vector<SpikePhase>& phases, const TreeSample& last) {
  std::uint64_t peak_working_set = 0, peak_private = 0, sum_of_peaks = 0;
  json listed = json::array(), processes = json::array();
  for (const SpikePhase& phase : phases) {
    peak_working_set = std::max(peak_working_set, phase.peak_working_set_bytes);
    peak_private = std::max(peak_private, phase.peak_private_bytes);
    listed.push_back(phase_json(phase));
  }
  for (const ProcessSample& process : last.processes) {
    sum_of_peaks += process.peak_working_set_bytes;
    processes.push_back({{"pid", process.pid},
                         {"name", utf8::repair(process.name)},
                         {"working_set_bytes", process.working_set_bytes},
                         {"private_bytes", process.private_bytes},
                         {"peak_working_set_bytes", process.peak_working_set_bytes}});
  }
  return {{"sample_interval_ms", kSampleIntervalMs},    {"what", kMemoryWhat},
          {"peak_working_set_bytes", peak_working_set}, {"peak_private_bytes", peak_private},
          {"sum_of_process_peaks_bytes", sum_of_peaks}, {"phases", std::move(listed)},
          {"processes_at_end", std::move(processes)}};
}

json machine_json() { return json::parse(diagnostics::system_facts_json(diagnostics::system_facts()), nullptr, false); }

std::uint64_t unix_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0 instead of wrapping to a huge unsigned number.
  return since.count() < 0 ? 0 : std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

}  // namespace

bool record_sample(SpikeState& state, const TreeSample& sample) {
  std::lock_guard hold(state.lock);
  // Tested under the lock that spike_report holds while it sets the flag and copies the phases, so
  // no sample can slip in after the copy.
  if (state.done) return false;
  if (state.phases.empty()) return true;
  SpikePhase& phase = state.phases.back();
  // The sums of the whole tree are compared, so readings of 300, 500 and 400 leave 500.
  phase.peak_working_set_bytes = std::max(phase.peak_working_set_bytes, sample.working_set_bytes);
  phase.peak_private_bytes = std::max(phase.peak_private_bytes, sample.private_bytes);
  phase.most_processes = std::max(phase.most_processes, sample.count());
  ++phase.samples;
  return true;
}

bool sample_memory(SpikeState& state) {
  // The walk is made before the lock is taken; the lock covers only the comparisons.
  return record_sample(state, process_tree(std::uint32_t(::getpid())));
}

void spike_phase(SpikeState& state, const std::string& name) {
  // Read once and used for both phases, so they meet without a gap: a phase begun at 2.0 and ended
  // at 5.5 gets 3.5 seconds, and the next starts at 5.5.
  const double elapsed = state.elapsed_seconds();
  {
    std::lock_guard hold(state.lock);
    if (!state.phases.empty()) state.phases.back().seconds = elapsed - state.phases.back().started_seconds;
    state.phases.push_back(SpikePhase{.name = name, .started_seconds = elapsed});
  }
  // The block above has released the state lock by now; spike_log_line takes the same
  // non-recursive mutex and would deadlock otherwise.
  spike_log_line(state, "phase " + name);
  // A sample right away gives even a phase shorter than the sampling interval a reading of its
  // own, unless the run is already done.
  sample_memory(state);
}

std::optional<json> spike_report(SpikeState& state, json result, bool watchdog) {
  const double wall = state.elapsed_seconds();
  // The walk comes before the lock so that reading /proc does not hold up the sampler or the log.
  const TreeSample last = process_tree(std::uint32_t(::getpid()));
  std::vector<SpikePhase> phases;
  {
    std::lock_guard hold(state.lock);
    // The first report wins: the page's and the watchdog's never both end the run.
    if (state.done) return std::nullopt;
    state.done = true;
    // No later phase will close the current one, so its length is set here.
    if (!state.phases.empty()) state.phases.back().seconds = wall - state.phases.back().started_seconds;
    // Copied so that the report can be built after the lock is released.
    phases = state.phases;
  }
  // A result that is not an object is kept under "page": the text "oops" becomes an object with
  // `spike` 1, `ok` false and `page` "oops".
  json report = result.is_object() ? std::move(result) : json{{"spike", 1}, {"ok", false}, {"page", result}};
  // Only a boolean true from the page counts as success; 1, "true" or a missing key gives false.
  // The keys set from here on replace any of the same name in the page's result.
  const bool ok = !watchdog && report.contains("ok") && report["ok"].is_boolean() && report["ok"].get<bool>();
  report["ok"] = ok;
  report["label"] = state.options.label;
  report["harness"] = kHarnessName;
  report["finished_at_unix"] = unix_seconds();
  report["wall_seconds"] = wall;
  report["machine"] = machine_json();
  report["webview"] = state.browser_version ? json(*state.browser_version) : json(nullptr);
  report["memory"] = memory_json(phases, last);
  report["files"] = {{"clip", utf8::repair(state.options.clip)},
                     {"export", utf8::repair(state.export_path)},
                     {"log", utf8::repair(state.log_path)}};
  if (watchdog)
    report["error"] = "no result after " + shortest(std::chrono::duration<double>(state.options.timeout).count()) +
                      " s; the page was in phase " + (phases.empty() ? std::string() : phases.back().name);
  return report;
}

std::string report_text(const nlohmann::json& report) {
  // Invalid UTF-8 in a string, such as one sent by the page, is replaced; by default dump would
  // throw on it.
  return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// The state lock must be free when this is called, since success is logged through spike_log_line.
Status<> write_spike_report(SpikeState& state, const json& report) {
  const std::string& out = state.options.out;
  if (auto written = write_atomically(out, report_text(report)); !written)
    return fail(utf8::repair(out) + ": " + written.error().text());
  spike_log_line(state, "wrote " + utf8::repair(out));
  return ok();
}

}  // namespace durira::spikes
