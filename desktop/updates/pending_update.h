// The shared state `Updates`: the update a check offered, with its installer once downloaded and checked.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "core/update/updater.h"

namespace durira::updates {

struct PendingUpdate {
  update::Release release;
  std::optional<std::string> installer;  // the checked installer bytes; none until downloaded
};

// Held only for short sections, never across a network wait.
struct Updates {
  std::mutex lock;
  std::optional<PendingUpdate> pending;
};

}  // namespace durira::updates
