// The shared state `Updates`: the update a check offered, with its installer once downloaded and checked.
#pragma once

#include <mutex>
#include <optional>

#include "core/update/updater.h"

namespace durira::updates {

struct PendingUpdate {
  update::Release release;
  std::optional<update::InstallerFile> installer;  // the checked installer's file; none until downloaded
};

// Held only for short sections, never across a network wait.
struct Updates {
  std::mutex lock;
  std::optional<PendingUpdate> pending;
};

}  // namespace durira::updates
