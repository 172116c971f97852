/*
 * Runs media conversions and probes in separate worker processes and reads their answers line by
 * line. A conversion checks its input, enters itself in the shared table of jobs, follows the
 * worker to its end, leaves the table and only then records the copy or deletes the partial one.
 * Other threads pause or stop it through the table. The table's lock is taken before a job's child
 * or input lock, never after, and the long read of worker output holds none of them, so a stop can
 * get through.
 */
#include "core/media/conversions.h"

#include <cctype>
#include <system_error>

#include "core/project/index/media_files.h"
#include "core/project/project_paths.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using platform::WorkerProcess;

constexpr std::string_view kMediaPrefix = "media/";
constexpr auto kReapSlice = std::chrono::milliseconds(50);

void remove_quietly(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

// Waits for the worker's end in short slices under the child lock, so that a stop can still kill a
// worker that is slow to end.
std::optional<int> reap(ConversionJob& job) {
  for (;;) {
    std::lock_guard held(job.child_lock);
    // An exit code of 0 still counts as an answer here, since the test is whether the optional
    // holds a value.
    if (auto code = job.child->wait(kReapSlice)) return code;
    if (job.stopped) job.child->kill();
  }
}

std::string trimmed(std::string text) {
  // isspace is undefined for negative values, hence the cast for bytes above 0x7F.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

}  // namespace

void ConversionJob::stop() {
  // Set before the lock is taken, so that reap sees the stop after its current slice even while it
  // holds the lock.
  stopped = true;
  std::lock_guard held(child_lock);
  if (child) child->kill();
}

void stop_all_conversions(Conversions& conversions) {
  std::lock_guard held(conversions.lock);
  for (auto& [path, job] : conversions.jobs) job->stop();
}

Result<std::unique_ptr<WorkerProcess>> spawn_media_worker(const WorkerCommand& command,
                                                          const std::vector<std::string>& args) {
  // The mode and its arguments follow this switch, for example --media-worker probe and then the
  // source path.
  std::vector<std::string> all{"--media-worker"};
  all.insert(all.end(), args.begin(), args.end());
  auto worker = WorkerProcess::start(command.executable, all);
  if (!worker.ok()) return fail("Durira could not start the system's converter: " + worker.error());
  return std::move(worker).value();
}

// Both sides or neither: none and none passes, 1920 with no height fails, and so does 1 by 1080,
// as each side must be 2 to 16384.
bool picture_size_allowed(std::optional<uint64_t> width, std::optional<uint64_t> height) {
  auto side_ok = [](std::optional<uint64_t> side) { return side && *side >= 2 && *side <= 16384; };
  return width.has_value() == height.has_value() && (!width || (side_ok(width) && side_ok(height)));
}

Result<fs::path> media_source_path(const fs::path& root, std::string_view media_path) {
  if (!media_path.starts_with(kMediaPrefix)) {
    return fail("only files in media/ are converted, not " + std::string(media_path));
  }
  ASSIGN_OR_RETURN(auto resolved, resolve_project_path(root, media_path), as_text);
  std::error_code error;
  if (!fs::is_regular_file(resolved, error)) return fail(std::string(media_path) + " is not in the project");
  return std::move(resolved);
}

Result<media::Converted> follow_conversion(WorkerProcess& worker, ConversionJob& job,
                                           const std::function<void(double)>& progress,
                                           std::chrono::milliseconds silence) {
  std::string line;
  for (;;) {
    switch (worker.read_line(line, silence)) {
      case WorkerProcess::Read::Timeout:
        // A paused worker may stay silent for as long as the pause lasts; the wait just starts
        // over. Otherwise one full silence without a line ends the worker.
        if (job.paused) continue;
        {
          std::lock_guard held(job.child_lock);
          worker.kill();
        }
        return fail(std::string(kStoppedAnswering));
      case WorkerProcess::Read::Ended: return fail(std::string(kStoppedConverting));
      case WorkerProcess::Read::Line: break;
    }
    auto read = media::read_worker_line(line);
    // Lines that cannot be read are passed over, yet they too start the silence count again.
    if (!read) continue;
    if (auto* share = std::get_if<media::ProgressLine>(&*read)) {
      progress(share->share);
    } else if (auto* done = std::get_if<media::Converted>(&*read)) {
      return *done;
    } else if (auto* failed = std::get_if<media::FailedLine>(&*read)) {
      return fail(failed->text);
    }
  }
}

Result<FinishedConversion, ConversionFailure> convert_media(Conversions& conversions, const WorkerCommand& command,
                                                            const fs::path& root, const std::string& path,
                                                            std::optional<uint64_t> width,
                                                            std::optional<uint64_t> height,
                                                            const std::function<void(double)>& progress) {
  // The flag is false for refusals and for a stop; it is true only when a conversion that had
  // started failed by itself.
  auto refused = [](std::string text) { return fail(ConversionFailure{std::move(text), false}); };
  if (!picture_size_allowed(width, height)) return refused(std::string(kBadPictureSize));
  auto source = media_source_path(root, path);
  if (!source.ok()) return refused(source.error());
  auto target = converted_path(root, path);
  if (!target.ok()) return refused(target.error().text());

  std::vector<std::string> args{"convert", source->string(), target->staging.string()};
  if (width) args.insert(args.end(), {std::to_string(*width), std::to_string(*height)});

  auto job = std::make_shared<ConversionJob>();
  {
    std::lock_guard held(conversions.lock);
    // Must come before the staging file is removed, which a running job for the same path would
    // still be writing.
    if (conversions.jobs.count(path)) return refused(path + " is being converted already");
    remove_quietly(target->staging);
    auto worker = spawn_media_worker(command, args);
    if (!worker.ok()) return refused(worker.error());
    job->child = std::move(worker).value();
    // Entered with its child already set and under the same lock as the check, so a second call
    // for this path is refused and pausing needs no null test.
    conversions.jobs.emplace(path, job);
  }

  auto followed = follow_conversion(*job->child, *job, progress, command.silence);
  {
    std::lock_guard held(job->input_lock);
    // Cleared under the lock that pause_conversion takes, so no line is written to a closed input.
    job->input_open = false;
    job->child->close_input();
  }
  std::optional<int> code = reap(*job);
  {
    std::lock_guard held(conversions.lock);
    conversions.jobs.erase(path);
  }

  std::optional<std::string> failure;
  // Read after the job has left the table, so a stop through the table can no longer change it. It
  // comes first because killing the worker can also make the other two checks fail.
  if (job->stopped)
    failure = std::string(kConversionStopped);
  else if (!followed.ok())
    failure = followed.error();
  else if (code != 0)
    failure = std::string(kUnfinishedCopy);
  if (failure) {
    remove_quietly(target->staging);
    return fail(ConversionFailure{*failure, *failure != kConversionStopped});
  }
  if (auto recorded = record_conversion(root, path, *target); !recorded.ok()) return refused(recorded.error().text());
  return FinishedConversion{ConversionRow{path, target->relative}, *followed};
}

void pause_conversion(Conversions& conversions, const std::string& path, bool paused) {
  std::lock_guard held(conversions.lock);
  auto found = conversions.jobs.find(path);
  if (found == conversions.jobs.end()) return;
  ConversionJob& job = *found->second;
  job.paused = paused;
  std::lock_guard input(job.input_lock);
  if (job.input_open) (void)job.child->write_line(paused ? "pause" : "resume");
}

void cancel_conversion(Conversions& conversions, const std::string& path) {
  std::lock_guard held(conversions.lock);
  if (auto found = conversions.jobs.find(path); found != conversions.jobs.end()) found->second->stop();
}

// Rows are kept even when the copy is gone or its path does not resolve; only their file is
// cleared.
Result<std::vector<ConversionRow>> list_conversions(const fs::path& root, std::vector<ConversionRow> rows) {
  for (ConversionRow& row : rows) {
    if (!row.file) continue;
    auto copy = resolve_project_path(root, *row.file);
    std::error_code error;
    if (!copy.ok() || !fs::is_regular_file(*copy, error)) row.file.reset();
  }
  return rows;
}

void remove_stale_partial_copies(Conversions& conversions, const fs::path& root) {
  constexpr std::string_view kPartial = ".part.mp4";
  // Held for the whole sweep, so no job can start between the lookup and the removal.
  std::lock_guard held(conversions.lock);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root / ".durira" / "converted", error)) {
    std::string name = entry.path().filename().string();
    if (!name.ends_with(kPartial) || !entry.is_regular_file(error)) continue;
    // "clip.mov.part.mp4" gives "media/clip.mov", the key its job would have.
    std::string media_path = std::string(kMediaPrefix) + name.substr(0, name.size() - kPartial.size());
    if (!conversions.jobs.count(media_path)) remove_quietly(entry.path());
  }
}

Result<media::NativeProbe> native_probe(const WorkerCommand& command, const fs::path& root, std::string_view path) {
  ASSIGN_OR_RETURN(auto source, media_source_path(root, path));
  auto worker = spawn_media_worker(command, {"probe", source.string()});
  if (!worker.ok()) return fail(worker.error());
  std::string line;
  // One line is the whole answer, so the worker is killed and waited for whatever the read gave,
  // before any return below.
  WorkerProcess::Read read = (*worker)->read_line(line, command.probe_wait);
  (*worker)->kill();
  (*worker)->wait(std::chrono::milliseconds::max());
  if (read == WorkerProcess::Read::Timeout) return fail(std::string(kProbeTooLong));
  if (read == WorkerProcess::Read::Ended) return fail(std::string(kProbeStopped));
  auto answer = media::read_worker_line(trimmed(std::move(line)));
  if (answer) {
    if (auto* probe = std::get_if<media::NativeProbe>(&*answer)) return *probe;
    if (auto* failed = std::get_if<media::FailedLine>(&*answer)) return fail(failed->text);
  }
  return fail(std::string(kProbeStopped));
}

}  // namespace durira
