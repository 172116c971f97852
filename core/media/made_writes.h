// Files made in the page (recordings, generated sounds, pictures) streamed into the open project: staged under
// .durira/incoming, then kept in media/ with the same de-duplication as imported files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/media/streamed_writes.h"
#include "core/project/media_import.h"
#include "core/project/part_file.h"
#include "core/project/projects.h"

namespace durira {

inline constexpr std::string_view kNoSuchMadeFile = "there is no such file being made";
inline constexpr std::string_view kMadeProjectClosed = "the project this file was made for is closed";

// Success when the name's extension is one of the media extensions (any ASCII case), else
// "{name} is not a video, sound or picture Durira keeps".
Status<> check_made_name(std::string_view name);

struct MadeWrite {
  std::filesystem::path root;  // the project open at begin
  PartFile file;               // its target is the name's incoming path
  std::string name;            // becomes the kept file's originalName
};

class MadeWrites {
 public:
  // Stages a file for `name` in the open project's incoming folder; the id of the write.
  Result<uint32_t> begin(Projects& projects, std::string_view name);
  Status<> write(uint32_t id, uint64_t position, std::string_view bytes);
  // Moves the staged file into place and keeps it in media/, only in the project it began in.
  Result<ImportedFile> finish(Projects& projects, uint32_t id);
  Status<> discard(uint32_t id);

  size_t size() { return writes_.size(); }

 private:
  StreamedWrites<MadeWrite> writes_;
};

}  // namespace durira
