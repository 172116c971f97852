#include "desktop/host/port_store.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace durira::host {
namespace {

constexpr const char* kPortFile = "port";

}  // namespace

std::optional<std::uint16_t> remembered_port(const std::filesystem::path& state_folder) {
  std::ifstream in(state_folder / kPortFile);
  std::string text;
  if (!in || !std::getline(in, text)) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1024 || value > 65535) return std::nullopt;
  return std::uint16_t(value);
}

Status<> remember_port(const std::filesystem::path& state_folder, std::uint16_t port) {
  std::error_code error;
  std::filesystem::create_directories(state_folder, error);
  if (error) return fail("could not create " + state_folder.string() + ": " + error.message());
  const std::filesystem::path target = state_folder / kPortFile;
  const std::filesystem::path temp = state_folder / ("port." + std::to_string(::getpid()) + ".tmp");
  {
    std::ofstream out(temp, std::ios::trunc);
    out << port << '\n';
    out.flush();
    if (!out) return fail("could not write " + temp.string());
  }
  std::filesystem::rename(temp, target, error);
  if (error) {
    std::filesystem::remove(temp, error);
    return fail("could not write " + target.string());
  }
  return ok();
}

}  // namespace durira::host
