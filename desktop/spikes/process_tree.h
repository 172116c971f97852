// The memory of a process and every process under it, read from /proc: the process walk stands in
// for a process snapshot, /proc/<pid>/status for each process's memory counters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durira::spikes {

struct ProcessSample {
  std::uint32_t pid = 0;
  std::string name;                          // the process's command name (`comm`)
  std::uint64_t working_set_bytes = 0;       // VmRSS
  std::uint64_t private_bytes = 0;           // RssAnon + VmSwap: the anonymous memory it holds
  std::uint64_t peak_working_set_bytes = 0;  // VmHWM
};

// One reading of the whole tree; a failed walk gives no processes and sums of 0.
struct TreeSample {
  std::vector<ProcessSample> processes;
  std::uint64_t working_set_bytes = 0;
  std::uint64_t private_bytes = 0;
  std::uint64_t count() const { return processes.size(); }
};

// One entry of the process walk.
struct ProcessEntry {
  std::uint32_t pid = 0;
  std::uint32_t parent = 0;
  std::string name;
};

// The pid, parent and name of a /proc/<pid>/stat text; none when it cannot be read.
std::optional<ProcessEntry> parse_stat(std::string_view stat);
// The memory counters of a /proc/<pid>/status text; none when it has no VmRSS (a zombie, a kernel thread).
std::optional<ProcessSample> parse_status(std::string_view status);
// The root and, breadth first, every process whose parent is already in the list, in walk order.
std::vector<std::uint32_t> tree_of(std::uint32_t root, const std::vector<ProcessEntry>& walk);

// The tree under `root`, the root included. A process that has gone or cannot be read is left out.
TreeSample process_tree(std::uint32_t root);

}  // namespace durira::spikes
