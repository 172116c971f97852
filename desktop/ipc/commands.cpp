#include "desktop/ipc/commands.h"

#include <cstring>

namespace durira::ipc {
namespace {

constexpr std::size_t kLongest = 25;

// The commands of each name length, built at compile time: a switch on the length, then whole-name
// comparisons among the few candidates.
struct ByLength {
  std::array<std::uint8_t, kCommandCount> order{};
  std::array<std::uint8_t, kLongest + 2> start{};
};

constexpr ByLength by_length() {
  ByLength table;
  std::size_t next = 0;
  for (std::size_t length = 0; length <= kLongest; ++length) {
    table.start[length] = std::uint8_t(next);
    for (std::size_t i = 0; i < kCommandCount; ++i)
      if (kCommands[i].name.size() == length) table.order[next++] = std::uint8_t(i);
  }
  table.start[kLongest + 1] = std::uint8_t(next);
  return table;
}

constexpr ByLength kByLength = by_length();
static_assert(kByLength.start[kLongest + 1] == kCommandCount, "a command name is longer than 25 bytes");
static_assert(kCommandCount == 77);

}  // namespace

std::optional<Command> match_command(std::string_view name) {
  if (name.size() > kLongest) return std::nullopt;
  for (std::size_t at = kByLength.start[name.size()]; at < kByLength.start[name.size() + 1]; ++at) {
    const std::size_t index = kByLength.order[at];
    if (std::memcmp(kCommands[index].name.data(), name.data(), name.size()) == 0) return Command(index);
  }
  return std::nullopt;
}

}  // namespace durira::ipc
