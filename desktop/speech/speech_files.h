// What the speech commands read and keep on the disk: the three speech folders, the runtime
// presence test, the scratch parts and their sweep, and the request rules for packs and languages.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/speech/packs.h"
#include "desktop/ipc/command_error.h"

namespace durira::speech {

using Path = std::filesystem::path;

struct SpeechFolders {
  Path runtime;  // "speech" beside the program
  Path pack;     // application data folder / models / pack id
  Path scratch;  // application cache folder / speech
};

inline constexpr std::chrono::seconds kScratchAge{86400};

// `program` is the worker's executable; its folder holds "speech".
Result<SpeechFolders, ipc::CodedError> speech_folders(SpeechPack pack, const std::string& program);

// The libraries of the built-in runtime manifest are in the folder with their listed sizes.
bool speech_runtime_present(const Path& runtime_folder);
bool pack_ready(const std::vector<PackEntry>& entries, const Path& pack_folder);

// Deletes the entries of `folder` whose names begin with `prefix` and that were last written more
// than a day before `now`.
void sweep_old_files(const Path& folder, std::string_view prefix,
                     std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// Writes a part into a new "part-{pid}-{n}.wav" of the scratch folder.
Result<Path, ipc::CodedError> keep_part(const Path& scratch, std::string_view body);

// A header value as the speech commands read it: "?" unless every byte is a tab or visible ASCII.
std::optional<std::string> header_value(std::optional<std::string_view> header);
// Absent names the captions pack; other names are compared exactly.
Result<SpeechPack, ipc::CodedError> read_pack_name(const std::optional<std::string>& name);
// The language of a recognition: none for captions, a Whisper code for whisper.
Result<std::optional<std::string>, ipc::CodedError> read_language(SpeechPack pack,
                                                                  const std::optional<std::string>& header);

}  // namespace durira::speech
