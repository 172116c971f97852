#include "core/platform/folders.h"

#include <cstdlib>

namespace durira::platform {
namespace {

constexpr const char* kIdentifier = "app.durira.desktop";

// An XDG variable counts only when it holds an absolute path.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> state_folder() {
  if (auto base = absolute_env("XDG_STATE_HOME")) return *base / kIdentifier;
  if (auto home = absolute_env("HOME")) return *home / ".local" / "state" / kIdentifier;
  return std::nullopt;
}

}  // namespace durira::platform
