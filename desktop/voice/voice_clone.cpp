/*
 * Checks a consent record and appends it to a file as one line of JSON. keep_consent validates
 * before it touches the disk, so a refused record creates neither folder nor file; it then writes,
 * flushes and closes, and returns the first failure as a sentence. record_problem does not look at
 * the consent field, so a caller has to test that with consent_known first.
 */
#include "desktop/voice/voice_clone.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "core/base/utf8.h"
#include "core/platform/files.h"

namespace durira::voice {
namespace {

constexpr std::string_view kNotKept = "the confirmation could not be kept: ";

// U+0000 to U+001F, then U+007F to U+009F; tab and line feed are included.
bool control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Not blank, at most `limit` characters, no control character.
bool keepable(std::string_view text, size_t limit) {
  // Decoded first so that the limit counts characters: 200 two-byte letters fit a limit of 200.
  const std::u32string scalars = utf8::decode_lossy(text);
  if (utf8::trim_white_space(scalars).empty() || scalars.size() > limit) return false;
  for (char32_t c : scalars)
    if (control(c)) return false;
  return true;
}

bool account_name(std::string_view account) {
  if (account.empty() || account.size() > 64) return false;
  for (char c : account)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

std::string system_error(int error) { return std::string(kNotKept) + std::strerror(error); }

}  // namespace

bool consent_known(std::string_view consent) { return consent == "own" || consent == "written"; }

std::optional<std::string> record_problem(const CloneRecord& record) {
  if (!account_name(record.account)) return "\"" + record.account + "\" is not an account";
  if (!keepable(record.voice_id, 128)) return std::string("the cloned voice's id is not one to keep");
  if (!keepable(record.name, 200)) return std::string("the cloned voice's name is not one to keep");
  return std::nullopt;
}

std::string record_line(const CloneRecord& record) {
  // The ordered type keeps the keys in this order. dump escapes control characters, so the only
  // line feed is the one added at the end.
  nlohmann::ordered_json line = {{"account", record.account},
                                 {"voiceId", record.voice_id},
                                 {"name", record.name},
                                 {"consent", record.consent},
                                 {"at", record.at}};
  return line.dump() + "\n";
}

Status<> keep_consent(const std::filesystem::path& folder, const CloneRecord& record) {
  if (auto problem = record_problem(record)) return fail(*problem);
  std::error_code made;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(folder, made);
  if (made) return fail(std::string(kNotKept) + made.message());
  const std::string line = record_line(record);
  const std::string path = (folder / kConsentFile).string();
  // O_APPEND puts each write at the file's current end, so earlier lines stay. On an early return
  // UniqueFd closes the file.
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.valid()) return fail(system_error(errno));
  if (auto written = platform::write_all(fd.get(), line); !written) return fail(system_error(written.error().code));
  if (auto flushed = platform::flush(fd.get()); !flushed) return fail(system_error(flushed.error().code));
  // The close is the last word on whether the line reached the disk.
  if (::close(fd.release()) != 0) return fail(system_error(errno));
  return ok();
}

}  // namespace durira::voice
