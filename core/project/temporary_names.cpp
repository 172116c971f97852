/*
 * Makes the process-bound part of temporary file names and reads the maker's pid back out of such
 * a name, so that files left by a dead process can be told from a live one's.
 */
#include "core/project/temporary_names.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>

namespace durira {

uint64_t next_temporary_number() {
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

std::string temporary_tag() { return std::to_string(::getpid()) + "-" + std::to_string(next_temporary_number()); }

namespace {

// The pid of a "{pid}-{n}" tag that fills `tag` exactly.
std::optional<int> tag_owner(std::string_view tag) {
  const size_t dash = tag.find('-');
  // At most nine digits, so the pid built below stays within an int: 999999999 fits, ten digits
  // might not.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == tag.size() || dash > 9) return std::nullopt;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (i != dash && (tag[i] < '0' || tag[i] > '9')) return std::nullopt;
  }
  int pid = 0;
  for (char c : tag.substr(0, dash)) pid = pid * 10 + (c - '0');
  return pid > 0 ? std::optional<int>(pid) : std::nullopt;
}

}  // namespace

std::optional<int> temporary_owner(std::string_view name, bool staged) {
  for (std::string_view suffix : {".tmp", ".part", ".previous"}) {
    if (!name.ends_with(suffix)) continue;
    std::string_view rest = name.substr(0, name.size() - suffix.size());
    const size_t dot = rest.rfind('.');
    if (dot != std::string_view::npos) {
      // For "4242-7-take.webm.4242-8.part" the last dot leaves "4242-8"; without a tag there, the
      // staged form may still match.
      if (auto owner = tag_owner(rest.substr(dot + 1))) return owner;
    }
  }
  if (!staged) return std::nullopt;
  const size_t first = name.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t end = name.find_first_of("-.", first + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return tag_owner(name.substr(0, end));
}

bool process_alive(int pid) {
  if (pid == ::getpid()) return true;
  // Signal 0 only tests for the process; EPERM means it exists but belongs to another user.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace durira
