/*
 * Keeps one port number as a line of text in the state folder, and accepts it on reading only when
 * the whole line is a plain number in range.
 */
#include "desktop/host/port_store.h"

#include <charconv>
#include <system_error>

#include "core/platform/files.h"
#include "core/project/project_files.h"

namespace durira::host {
namespace {

constexpr const char* kPortFile = "port";
constexpr uint64_t kMaxPortFile = 64;

}  // namespace

std::optional<std::uint16_t> remembered_port(const std::filesystem::path& state_folder) {
  auto file = platform::read_whole_file(state_folder / kPortFile, kMaxPortFile);
  if (!file.ok()) return std::nullopt;
  std::string text = file->substr(0, file->find('\n'));
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole line must be digits, so 8080x is refused. The wider type lets 70000 reach the range
  // check instead of narrowing to 4464.
  if (error != std::errc() || end != text.data() + text.size() || value < 1024 || value > 65535) return std::nullopt;
  return std::uint16_t(value);
}

Status<> remember_port(const std::filesystem::path& state_folder, std::uint16_t port) {
  std::error_code error;
  // An existing folder is no error here.
  std::filesystem::create_directories(state_folder, error);
  if (error) return fail("could not create " + state_folder.string() + ": " + error.message());
  if (auto written = write_atomically(state_folder / kPortFile, std::to_string(port) + "\n"); !written)
    return fail(written.error().text());
  return ok();
}

}  // namespace durira::host
