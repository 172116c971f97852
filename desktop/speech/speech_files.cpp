/*
 * Works out where speech data lies on the disk, tests whether the runtime and a pack are there,
 * keeps sound parts as scratch files, and turns request text into checked values. speech_folders
 * gives the paths that the presence tests and keep_part work on, and header_value prepares a raw
 * header for read_pack_name and read_language. The one piece of shared state is the part counter,
 * atomic so that parallel calls get different numbers.
 */
#include "desktop/speech/speech_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/platform/files.h"
#include "core/platform/known_folders.h"
#include "core/speech/receipts.h"
#include "core/speech/runtime.h"
#include "core/speech/speech_worker.h"

namespace durira::speech {
namespace {

namespace fs = std::filesystem;
using ipc::command_error;

constexpr std::string_view kNoDataFolder =
    "the application data folder is unknown: neither XDG_DATA_HOME nor HOME names one";
constexpr std::string_view kNoCacheFolder =
    "the application cache folder is unknown: neither XDG_CACHE_HOME nor HOME names one";
constexpr std::string_view kNotKept = "the part could not be kept: ";

std::atomic<std::uint64_t> g_part_counter{0};

// $XDG_CACHE_HOME/app.durira.desktop (default ~/.cache); none without a usable base.
std::optional<Path> application_cache_folder() {
  // Only an absolute path counts. With XDG_CACHE_HOME set to "cache" and HOME to "/home/user", the
  // base is "/home/user/.cache".
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && *cache == '/') return Path(cache) / platform::kApplicationId;
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return Path(home) / ".cache" / platform::kApplicationId;
  return std::nullopt;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// Only builds the paths; nothing is created or looked up in them. A program at "/opt/app/worker"
// gives the runtime folder "/opt/app/speech".
Result<SpeechFolders, ipc::CodedError> speech_folders(SpeechPack pack, const std::string& program) {
  auto data = platform::application_data_folder();
  if (!data) return fail(command_error("worker", kNoDataFolder));
  auto cache = application_cache_folder();
  if (!cache) return fail(command_error("worker", kNoCacheFolder));
  return SpeechFolders{Path(program).parent_path() / "speech", *data / "models" / pack_id(pack), *cache / "speech"};
}

bool speech_runtime_present(const Path& runtime_folder) {
  auto manifest = runtime_manifest_parse(kBuiltInRuntimeManifest);
  // Two tests: the manifest may fail to parse, or parse and hold nothing. Either way the runtime
  // counts as absent.
  if (!manifest || !*manifest) return false;
  for (const RuntimeFile& file : (*manifest)->files) {
    std::error_code error;
    const auto size = fs::file_size(runtime_folder / file.name, error);
    // The error is tested as well because file_size returns a huge number on failure. Only sizes
    // are compared; the contents are not read.
    if (error || size != file.bytes) return false;
  }
  return true;
}

// An empty list of entries counts as ready, since all_of is true for an empty range.
bool pack_ready(const std::vector<PackEntry>& entries, const Path& pack_folder) {
  return std::all_of(entries.begin(), entries.end(),
                     [&](const PackEntry& e) { return model_file_ready(e.file, pack_folder / e.relative_path); });
}

void sweep_old_files(const Path& folder, std::string_view prefix, fs::file_time_type now) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    std::error_code ignored;
    const auto written = entry.last_write_time(ignored);
    // Entries with an unreadable or future time stay, and so does one exactly 86,400 seconds old;
    // it has to be older than that.
    if (ignored || written > now || now - written <= kScratchAge) continue;
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    fs::remove(entry.path(), ignored);
  }
}

Result<Path, ipc::CodedError> keep_part(const Path& scratch, std::string_view body) {
  std::error_code error;
  fs::create_directories(scratch, error);
  if (error) return fail(command_error("worker", std::string(kNotKept) + error.message()));
  // Sweeping on each new part clears what earlier runs left behind without a timer of its own.
  sweep_old_files(scratch, "part-");
  // Process 4210 with the counter at 7 writes "part-4210-7.wav". The process id separates programs
  // running side by side, the counter the parts of one program.
  const Path part = scratch / ("part-" + std::to_string(::getpid()) + "-" + std::to_string(g_part_counter++) + ".wav");
  // Process ids come round again, so an old part may bear this name, and O_EXCL below would then
  // fail.
  fs::remove(part, error);
  // O_EXCL and O_NOFOLLOW refuse a name that exists, links included. 0600 leaves the sound to its
  // owner, and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  platform::UniqueFd file(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.valid()) return fail(command_error("worker", std::string(kNotKept) + std::strerror(errno)));
  // One write may take less than it is given: of 100,000 bytes with 65,536 written, 34,464 stay
  // for the next round. An empty body leaves an empty file.
  while (!body.empty()) {
    const ssize_t n = ::write(file.get(), body.data(), body.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The reason is copied first, because closing and removing the file can change errno.
      const std::string reason = n < 0 ? std::strerror(errno) : "nothing was written";
      file.reset();
      fs::remove(part, error);
      return fail(command_error("worker", std::string(kNotKept) + reason));
    }
    body.remove_prefix(std::size_t(n));
  }
  // release() gives up ownership, so the descriptor is closed just once. The result matters: some
  // file systems report a failed write only on close.
  if (::close(file.release()) != 0) {
    const std::string reason = std::strerror(errno);
    fs::remove(part, error);
    return fail(command_error("worker", std::string(kNotKept) + reason));
  }
  return part;
}

// An absent header stays absent, but an unreadable one becomes "?", which read_pack_name refuses
// instead of falling back to captions. An empty value passes as an empty string.
std::optional<std::string> header_value(std::optional<std::string_view> header) {
  if (!header) return std::nullopt;
  const bool visible =
      std::all_of(header->begin(), header->end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
  return visible ? std::string(*header) : std::string("?");
}

Result<SpeechPack, ipc::CodedError> read_pack_name(const std::optional<std::string>& name) {
  if (!name || *name == "captions") return SpeechPack::captions;
  if (*name == "whisper") return SpeechPack::whisper;
  if (*name == "voice") return SpeechPack::voice;
  return fail(command_error("pack_unknown", "there is no pack " + in_quotes(*name)));
}

Result<std::optional<std::string>, ipc::CodedError> read_language(SpeechPack pack,
                                                                  const std::optional<std::string>& header) {
  // Captions ignore the header and carry no language, so a captions worker is not replaced over a
  // change of language. Only whisper goes on to the checks below, where a missing language is an
  // error and not a default.
  switch (pack) {
    case SpeechPack::voice: return fail(command_error("pack_missing", "the voice pack does not hear speech"));
    case SpeechPack::captions: return std::optional<std::string>();
    case SpeechPack::whisper: break;
  }
  if (!header) return fail(command_error("language_unknown", "the languages pack was not told the speech's language"));
  if (std::find(WHISPER_LANGUAGES.begin(), WHISPER_LANGUAGES.end(), *header) == WHISPER_LANGUAGES.end())
    return fail(command_error("language_unknown", "the languages pack does not hear " + in_quotes(*header)));
  return std::optional<std::string>(*header);
}

}  // namespace durira::speech
