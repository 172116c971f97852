// Where this system keeps the facts of the diagnostics report: CPUID, /proc, sysinfo, os-release.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace durira::diagnostics {

// The raw 48-byte processor brand (CPUID 0x80000002..4), or /proc/cpuinfo's model name; empty if none.
std::string read_cpu_brand();
// Logical processors this process may run on; 0 when that cannot be told.
std::uint64_t read_logical_cores();
std::optional<std::uint64_t> read_total_memory();
// The text of /etc/os-release (or /usr/lib/os-release); empty when neither can be read.
std::string read_os_release();
std::string read_kernel_release();

}  // namespace durira::diagnostics
