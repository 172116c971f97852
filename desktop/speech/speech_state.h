// The `Speech` state: the running pack download's cancel signal, the job slot of the newest speech
// worker, the kept speech worker and the generation that every stop raises.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/net/request_registry.h"
#include "core/speech/packs.h"
#include "desktop/workers/worker_handle.h"

namespace durira::speech {

// The speech worker kept between requests, with the pack and language it was started for.
struct SpeechWorker {
  SpeechPack kind = SpeechPack::captions;
  std::optional<std::string> language;
  workers::WorkerHandle handle;
};

struct Speech {
  std::mutex download_lock;
  std::shared_ptr<net::CancelSignal> download;  // the running download's cancel signal

  workers::JobSlot job;

  // Held for a whole recognition: one request at a time in the worker.
  std::mutex worker_lock;
  std::optional<SpeechWorker> worker;

  std::atomic<std::uint64_t> generation{0};

  // The program started as the worker, its "speech" folder beside it; empty for this program.
  std::string program;
};

}  // namespace durira::speech
