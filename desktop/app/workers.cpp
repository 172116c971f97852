/*
 * Decides whether this process runs as a worker, deletes the stored keys or carries on as the
 * editor. `worker_mode` offers the command line to each worker entry in turn, and the first one to
 * return a code ends the search. Only then is the key switch looked for, and an empty result means
 * that nothing matched.
 */
#include "desktop/app/workers.h"

#include <cstdio>
#include <string_view>

#include "core/media_foundation/media_worker.h"
#include "core/net/keys/key_store.h"
#include "core/speech/speech_worker.h"
#include "core/voice/worker/voice_worker.h"

namespace durira::app {

std::optional<int> media_worker_entry(int argc, char** argv) { return media::media_worker_main(argc, argv); }

std::optional<int> speech_worker_entry(int argc, char** argv) { return speech::speech_worker_main(argc, argv); }

std::optional<int> voice_worker_entry(int argc, char** argv) { return voice::voice_worker_main(argc, argv); }

namespace {

// Deletes every stored key; a failure (a key left behind) is one line on standard error and exit code 1.
int forget_keys_entry() {
  auto forgotten = net::keys::forget_keys(net::keys::kTargetPrefix);
  if (forgotten) return 0;
  std::fprintf(stderr, "Durira could not forget every key: %s.\n", forgotten.error().text().c_str());
  return 1;
}

}  // namespace

std::optional<int> worker_mode(int argc, char** argv) {
  for (auto entry : {media_worker_entry, speech_worker_entry, voice_worker_entry})
    if (auto code = entry(argc, argv)) return code;
  // Starts past the program name and accepts the switch at any position, so it also works after
  // other arguments.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--forget-keys") return forget_keys_entry();
  return std::nullopt;
}

}  // namespace durira::app
