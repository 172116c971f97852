// The `Voices` state: the job slot of the newest voice worker, the kept voice worker (its lock held
// for a whole take) and the generation that every `voice_end` raises.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "desktop/workers/worker_handle.h"

namespace durira::voice {

struct Voices {
  workers::JobSlot job;

  // Held by `voice_speak` for a whole take: one take at a time in the worker.
  std::mutex worker_lock;
  std::optional<workers::WorkerHandle> worker;

  std::atomic<std::uint64_t> generation{0};

  // The program started as the worker, its "speech" folder beside it; empty for this program.
  std::string program;
};

}  // namespace durira::voice
