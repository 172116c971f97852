/*
 * Reads the processor, memory and distribution facts from CPUID, system calls and text files, and
 * reports a failure as an empty string, 0 or nullopt instead of an error. The readers share no
 * state and may be called in any order. The processor brand and os-release have a second source,
 * tried when the first gives nothing.
 */
#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include "core/platform/files.h"
#include "desktop/diagnostics/system_sources.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace durira::diagnostics {
namespace {

constexpr uint64_t kMaxSourceFile = 4 << 20;

std::string read_file(const char* path) {
  auto text = platform::read_whole_file(path, kMaxSourceFile);
  return text.ok() ? std::move(*text) : std::string();
}

}  // namespace

std::string read_cpu_brand() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  // Leaf 0x80000000 answers with the highest extended leaf in `a`; the brand is complete only if
  // that reaches 0x80000004.
  if (__get_cpuid(0x80000000, &a, &b, &c, &d) && a >= 0x80000004) {
    std::string brand;
    for (unsigned leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
      __get_cpuid(leaf, &a, &b, &c, &d);
      // Three leaves of four registers of four bytes make the 48 characters. The low byte of a
      // register is its first character, hence the rising shift.
      for (unsigned reg : {a, b, c, d})
        for (int k = 0; k < 4; ++k) brand.push_back(static_cast<char>((reg >> (8 * k)) & 0xFF));
    }
    return brand;
  }
#endif
  std::istringstream info(read_file("/proc/cpuinfo"));
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("model name", 0) == 0) {
      std::size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 1);
    }
  }
  return {};
}

std::uint64_t read_logical_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // This also fails when the kernel's CPU mask is larger than `set`, which holds 1024 processors.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<std::uint64_t>(CPU_COUNT(&set));
}

std::optional<std::uint64_t> read_total_memory() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return std::nullopt;
  // `totalram` counts units of `mem_unit` bytes. It is widened first so that the product does not
  // overflow where long has 32 bits.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

std::string read_os_release() {
  std::string text = read_file("/etc/os-release");
  return text.empty() ? read_file("/usr/lib/os-release") : text;
}

std::string read_kernel_release() {
  struct utsname name {};
  if (uname(&name) != 0) return {};
  return name.release;
}

}  // namespace durira::diagnostics
