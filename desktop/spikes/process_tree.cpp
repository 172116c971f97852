/*
 * Measures the memory of a process and its descendants from Linux's /proc. process_tree lists the
 * processes once, lets tree_of pick the descendants, then reads the status of each and adds up the
 * figures. Listing and reading happen at different moments, so a process that has ended in between
 * is left out and does not fail the sample. The parsers and tree_of work on what they are given
 * and need no /proc.
 */
#include "desktop/spikes/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>

namespace durira::spikes {
namespace {

// Small /proc files are read in one go; their contents are made when read.
std::optional<std::string> read_proc(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, std::size_t(got));
  }
  ::close(fd);
  return text;
}

template <class T>
std::optional<T> number(std::string_view text) {
  // from_chars stops at the first character that is no digit, so "1234 kB" gives 1234. It skips no
  // leading blanks, and a value too large for T gives nothing.
  T value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The kilobytes of a "Name:   1234 kB" line of a status text, as bytes.
std::optional<std::uint64_t> status_bytes(std::string_view status, std::string_view key) {
  for (std::size_t at = 0; at < status.size();) {
    // The last line may lack a newline: find then gives npos, min brings it back to the size, and
    // the next start lies past the end, which ends the loop.
    const std::size_t end = std::min(status.find('\n', at), status.size());
    std::string_view line = status.substr(at, end - at);
    at = end + 1;
    // The colon must follow at once, or a key would also match a longer name that begins with it;
    // the size check keeps that index in range.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
    line.remove_prefix(key.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    const auto kilobytes = number<std::uint64_t>(line);
    if (!kilobytes) return std::nullopt;
    return *kilobytes * 1024;
  }
  return std::nullopt;
}

std::vector<ProcessEntry> walk_processes() {
  std::vector<ProcessEntry> walk;
  DIR* proc = ::opendir("/proc");
  if (!proc) return walk;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const auto stat = read_proc("/proc/" + std::string(name) + "/stat");
    if (!stat) continue;
    if (auto parsed = parse_stat(*stat)) walk.push_back(std::move(*parsed));
  }
  ::closedir(proc);
  return walk;
}

}  // namespace

std::optional<ProcessEntry> parse_stat(std::string_view stat) {
  // "pid (comm) state ppid ...": the name may hold blanks and parentheses, so it ends at the last ')'.
  const std::size_t open = stat.find(" (");
  // For "12 (a) b) S 3" the name is "a) b", the state "S" and the parent 3.
  const std::size_t close = stat.rfind(") ");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  const auto pid = number<std::uint32_t>(stat.substr(0, open));
  std::string_view rest = stat.substr(close + 2);
  const std::size_t state_end = rest.find(' ');
  if (!pid || state_end == std::string_view::npos) return std::nullopt;
  const auto parent = number<std::uint32_t>(rest.substr(state_end + 1));
  if (!parent) return std::nullopt;
  return ProcessEntry{*pid, *parent, std::string(stat.substr(open + 2, close - open - 2))};
}

std::optional<ProcessSample> parse_status(std::string_view status) {
  // Kernel threads have no memory lines in their status, so they give no sample.
  const auto resident = status_bytes(status, "VmRSS");
  if (!resident) return std::nullopt;
  ProcessSample sample;
  sample.working_set_bytes = *resident;
  sample.peak_working_set_bytes = status_bytes(status, "VmHWM").value_or(*resident);
  // Private memory is the anonymous part in RAM plus what was swapped out; a line that is missing
  // counts as zero.
  sample.private_bytes = status_bytes(status, "RssAnon").value_or(0) + status_bytes(status, "VmSwap").value_or(0);
  return sample;
}

std::vector<std::uint32_t> tree_of(std::uint32_t root, const std::vector<ProcessEntry>& walk) {
  std::vector<std::uint32_t> tree{root};
  // The result doubles as the work queue: children are appended while the index moves on, so
  // grandchildren follow. The search for known ids prevents repeats and keeps a loop of parents
  // from running forever. The root is in the result even if the walk lacks it.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const std::uint32_t at = tree[i];
    for (const ProcessEntry& entry : walk)
      if (entry.parent == at && entry.pid != at && std::find(tree.begin(), tree.end(), entry.pid) == tree.end())
        tree.push_back(entry.pid);
  }
  return tree;
}

TreeSample process_tree(std::uint32_t root) {
  const std::vector<ProcessEntry> walk = walk_processes();
  TreeSample sample;
  if (walk.empty()) return sample;
  std::map<std::uint32_t, std::string> names;
  for (const ProcessEntry& entry : walk) names[entry.pid] = entry.name;
  for (std::uint32_t pid : tree_of(root, walk)) {
    const auto status = read_proc("/proc/" + std::to_string(pid) + "/status");
    if (!status) continue;
    auto process = parse_status(*status);
    if (!process) continue;
    process->pid = pid;
    process->name = names[pid];
    // Resident memory includes shared pages, so this sum can count a page once for each process
    // that maps it. Peaks are not added up, as they need not have occurred at the same time.
    sample.working_set_bytes += process->working_set_bytes;
    sample.private_bytes += process->private_bytes;
    sample.processes.push_back(std::move(*process));
  }
  return sample;
}

}  // namespace durira::spikes
