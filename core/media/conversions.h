// Converting and probing media in media-worker children: the running conversions by media path, the
// worker start, the follower that reads a conversion worker's lines under a silence limit, and the
// native probe that waits for one answer line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/result.h"
#include "core/media_foundation/worker_lines.h"
#include "core/platform/worker_process.h"
#include "core/project/index/project_index.h"

namespace durira {

inline constexpr std::chrono::milliseconds kConversionSilence = std::chrono::seconds(300);
inline constexpr std::chrono::milliseconds kNativeProbeWait = std::chrono::seconds(60);

inline constexpr std::string_view kConversionStopped = "the conversion was stopped";
inline constexpr std::string_view kStoppedAnswering = "the system stopped answering while converting this file";
inline constexpr std::string_view kStoppedConverting = "the system stopped while converting this file";
inline constexpr std::string_view kNotHeard = "the system's converter could not be heard";
inline constexpr std::string_view kUnfinishedCopy = "the system's converter did not finish the copy";
inline constexpr std::string_view kProbeTooLong = "the system took too long to read this file";
inline constexpr std::string_view kProbeStopped = "the system stopped while reading this file";
inline constexpr std::string_view kBadPictureSize = "a picture is 2 to 16384 pixels on each side";

// One running conversion, shared by the map and its media_convert call. The map lock is taken before
// either job lock; media_convert never holds two locks at once.
struct ConversionJob {
  std::mutex child_lock;
  std::unique_ptr<platform::WorkerProcess> child;  // its input is written only under input_lock
  std::mutex input_lock;
  bool input_open = true;
  std::atomic<bool> paused{false};
  std::atomic<bool> stopped{false};

  // Marks the job stopped and kills its worker.
  void stop();
};

// The shared state of running conversions: an entry from the start of its worker until its
// media_convert has seen the worker end.
struct Conversions {
  std::mutex lock;
  std::unordered_map<std::string, std::shared_ptr<ConversionJob>> jobs;
};

// Stops every running conversion; each entry is removed by its own media_convert.
void stop_all_conversions(Conversions& conversions);

// Where workers are started from: the running program, or another build of it in tests.
struct WorkerCommand {
  std::string executable = platform::own_executable();
  std::chrono::milliseconds silence = kConversionSilence;
  std::chrono::milliseconds probe_wait = kNativeProbeWait;
};

// A media worker with piped standard streams, or "Durira could not start the system's converter: {error}".
Result<std::unique_ptr<platform::WorkerProcess>> spawn_media_worker(const WorkerCommand& command,
                                                                    const std::vector<std::string>& args);

// The absolute path of an existing file under media/, or the sentence of the first rule it breaks.
// A requested copy size: both sides or neither, each from 2 to 16384 pixels.
bool picture_size_allowed(std::optional<uint64_t> width, std::optional<uint64_t> height);

Result<std::filesystem::path> media_source_path(const std::filesystem::path& root, std::string_view media_path);

// Reads a conversion worker's lines until its done or failed line; progress shares go to `progress`.
// No line within `silence` while the job is not paused kills the worker.
Result<media::Converted> follow_conversion(platform::WorkerProcess& worker, ConversionJob& job,
                                           const std::function<void(double)>& progress,
                                           std::chrono::milliseconds silence);

struct ConversionFailure {
  std::string text;
  bool logged = false;  // the failure is one a WARN line reports
};

struct FinishedConversion {
  ConversionRow row;
  media::Converted converted;
};

// media_convert: checks, starts the worker, follows it, and records the finished copy. The partial copy
// never outlives a failed or stopped conversion.
Result<FinishedConversion, ConversionFailure> convert_media(Conversions& conversions, const WorkerCommand& command,
                                                            const std::filesystem::path& root, const std::string& path,
                                                            std::optional<uint64_t> width,
                                                            std::optional<uint64_t> height,
                                                            const std::function<void(double)>& progress);

// media_convert_pause: "pause" or "resume" to the path's worker; nothing when it is not converting.
void pause_conversion(Conversions& conversions, const std::string& path, bool paused);
// media_convert_cancel: stops the path's conversion; nothing when it is not converting.
void cancel_conversion(Conversions& conversions, const std::string& path);

// media_conversions: every row, with the file of a copy that is gone read as null.
Result<std::vector<ConversionRow>> list_conversions(const std::filesystem::path& root, std::vector<ConversionRow> rows);

// Removes partial copies that no running conversion writes: those a killed program left behind.
void remove_stale_partial_copies(Conversions& conversions, const std::filesystem::path& root);

// media_native_probe: one probe worker, its first line within the wait; the worker is gone on return.
Result<media::NativeProbe> native_probe(const WorkerCommand& command, const std::filesystem::path& root,
                                        std::string_view path);

}  // namespace durira
