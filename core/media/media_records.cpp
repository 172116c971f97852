/*
 * Stores and looks up per-file records in the open project's index. Every call goes through
 * with_index, which holds the project, checks the path and takes the index lock before running a
 * single index call, so callers never touch the connection unlocked. The lookups then turn a
 * missing record into an empty answer, and failures pass through as text.
 */
#include "core/media/media_records.h"

#include <mutex>
#include <type_traits>

#include "core/project/project_paths.h"

namespace durira {
namespace {

// Holds the open project, checks the path, then runs one index call under the connection lock. The path rules
// only guard the key here; the resolved path is not used.
template <class Run>
auto with_index(Projects& projects, std::string_view path, Run run)
    -> Result<typename std::invoke_result_t<Run, ProjectIndex&>::value_type> {
  ASSIGN_OR_RETURN(auto held, projects.hold());
  // The path is checked before the index lock is taken, so a bad one fails without waiting for
  // other index calls.
  if (auto resolved = resolve_project_path(held->root, path); !resolved.ok()) {
    return fail(resolved.error().text());
  }
  std::lock_guard<std::mutex> index_lock(held->index.lock);
  // A held project can still lack an index connection, so this is tested under the lock, right
  // before the connection is used.
  if (!held->index.connection) return fail(std::string(kNoProjectOpen));
  ASSIGN_OR_RETURN(auto answer, run(*held->index.connection), as_text);
  return std::move(answer);
}

}  // namespace

Result<std::optional<std::string>> media_probe(Projects& projects, std::string_view path) {
  return with_index(projects, path, [&](ProjectIndex& index) -> ProjectResult<std::optional<std::string>> {
    ASSIGN_OR_RETURN(auto row, index.media(path));
    // A file without a row is a success with no value, not a failure. The lambda spells out its
    // return type because with_index derives its own result type from it.
    if (!row) return std::optional<std::string>();
    return (row)->probe;
  });
}

Status<> media_set_probe(Projects& projects, std::string_view path, std::string_view probe) {
  return with_index(projects, path, [&](ProjectIndex& index) { return index.set_probe(path, probe); });
}

Result<std::string> media_thumb(Projects& projects, std::string_view path, uint32_t at_ms, uint32_t width) {
  auto found = with_index(projects, path, [&](ProjectIndex& index) { return index.thumb(path, at_ms, width); });
  if (!found.ok()) return fail(std::move(found).error());
  // No stored thumbnail becomes an empty string, so the caller tells "not made yet" from an error
  // by the length.
  return found->value_or(std::string());
}

Status<> media_put_thumb(Projects& projects, std::string_view path, uint32_t at_ms, uint32_t width,
                         std::string_view jpeg) {
  return with_index(projects, path, [&](ProjectIndex& index) { return index.put_thumb(path, at_ms, width, jpeg); });
}

// Works as media_thumb does, but a frame is looked up by its height where a thumbnail goes by
// width.
Result<std::string> media_frame(Projects& projects, std::string_view path, uint32_t at_ms, uint32_t height) {
  auto found = with_index(projects, path, [&](ProjectIndex& index) { return index.frame(path, at_ms, height); });
  if (!found.ok()) return fail(std::move(found).error());
  return found->value_or(std::string());
}

Status<> media_put_frame(Projects& projects, std::string_view path, uint32_t at_ms, uint32_t height,
                         std::string_view jpeg) {
  return with_index(projects, path, [&](ProjectIndex& index) { return index.put_frame(path, at_ms, height, jpeg); });
}

Result<std::string> media_peaks(Projects& projects, std::string_view path) {
  auto found = with_index(projects, path, [&](ProjectIndex& index) { return index.peaks(path); });
  if (!found.ok()) return fail(std::move(found).error());
  if (!*found) return std::string();
  const uint32_t rate = (*found)->per_second;
  std::string answer;
  answer.reserve(4 + (*found)->data.size());
  // Shifting writes the lowest byte first whatever the machine's own byte order: a rate of 44100
  // (0xAC44) becomes 44 AC 00 00 in hex.
  for (int shift = 0; shift < 32; shift += 8) answer.push_back(static_cast<char>((rate >> shift) & 0xff));
  answer += (*found)->data;
  return answer;
}

// The rate comes as a number and data holds the peaks alone, so an answer of media_peaks must lose
// its first 4 bytes before it is stored again.
Status<> media_put_peaks(Projects& projects, std::string_view path, uint32_t per_second, std::string_view data) {
  return with_index(projects, path, [&](ProjectIndex& index) { return index.put_peaks(path, per_second, data); });
}

}  // namespace durira
