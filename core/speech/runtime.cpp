/*
 * Parses the manifest of the speech libraries and compares the files in a folder with it. Parsing
 * has three outcomes: an error, a success without a manifest for the text "null", and a manifest
 * with at least one file. Verification then takes the files in manifest order and stops at the
 * first mismatch, hashing contents only when the cheaper checks have passed.
 */
#include "core/speech/runtime.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/sha256.h"
#include "core/platform/files.h"
#include "core/speech/json_reading.h"

namespace durira::speech {

namespace {

constexpr size_t kHashBlock = 1048576;

Result<RuntimeFile> read_runtime_file(const Json& value) {
  if (!value.is_object()) return fail("invalid type: expected a library object");
  RecordFields r(value, {"name", "sha256", "bytes"});
  ASSIGN_OR_RETURN(auto name, r.text("name"));
  ASSIGN_OR_RETURN(auto sha, r.text("sha256"));
  ASSIGN_OR_RETURN(auto bytes, r.whole("bytes"));
  return RuntimeFile{name, sha, bytes};
}

Result<RuntimeManifest> read_manifest(const Json& value) {
  if (!value.is_object()) return fail("invalid type: expected a manifest object");
  RecordFields r(value, {"version", "commit", "files"});
  ASSIGN_OR_RETURN(auto version, r.text("version"));
  ASSIGN_OR_RETURN(auto commit, r.text("commit"));
  const Json* files = r.get("files");
  if (!files) return fail("missing field `files`");
  if (!files->is_array()) return fail("invalid type for field `files`: expected a list");
  RuntimeManifest manifest{version, commit, {}};
  // One bad entry fails the whole manifest, and the listed order is kept.
  for (const Json& f : *files) {
    ASSIGN_OR_RETURN(auto file, read_runtime_file(f));
    manifest.files.push_back(std::move(file));
  }
  return manifest;
}

}  // namespace

Result<std::optional<RuntimeManifest>> runtime_manifest_parse(std::string_view text) {
  auto value = read_json_value(text);
  if (!value) return fail("the speech runtime's manifest cannot be read: " + value.error());
  // JSON null is a success holding an empty optional, so callers must test both the result and the
  // optional inside it.
  if (value->is_null()) return std::optional<RuntimeManifest>();
  auto manifest = read_manifest(*value);
  if (!manifest) return fail("the speech runtime's manifest cannot be read: " + manifest.error());
  // An empty list would pass runtime_verify without a single check, so it is refused here.
  if (manifest->files.empty()) return fail("the speech runtime's manifest lists no files");
  return std::optional<RuntimeManifest>(std::move(*manifest));
}

Result<std::string> file_sha256_hex(const std::filesystem::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return fail(std::string(std::strerror(errno)));
  // The file is hashed through one reused block of 1 MiB, so memory use does not grow with its
  // size.
  std::string block(kHashBlock, '\0');
  Sha256 hash;
  for (;;) {
    ssize_t got = ::read(fd.get(), block.data(), block.size());
    if (got < 0) {
      // A signal interrupted the read before any data came; the same position is read again.
      if (errno == EINTR) continue;
      return fail(std::string(std::strerror(errno)));
    }
    if (got == 0) break;
    // A read may return less than a block, so only the bytes received are hashed.
    hash.update(std::string_view(block.data(), static_cast<size_t>(got)));
  }
  return hash.finish_hex();
}

// The returned text is the failure, so an empty optional means success.
std::optional<std::string> runtime_verify(const RuntimeManifest& manifest, const std::filesystem::path& folder) {
  for (const auto& file : manifest.files) {
    auto path = folder / file.name;
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return file.name + " is missing from Durira's speech folder";
    auto length = std::filesystem::file_size(path, error);
    if (error) return file.name + " is missing from Durira's speech folder";
    // A wrong length settles the matter without reading the file.
    if (length != file.bytes) return file.name + " is not the file this Durira was built with";
    auto digest = file_sha256_hex(path);
    if (!digest) return file.name + " could not be read: " + digest.error();
    // Compared as text, so the manifest must spell digests as finish_hex does.
    if (*digest != file.sha256) return file.name + " is not the file this Durira was built with";
  }
  return std::nullopt;
}

}  // namespace durira::speech
