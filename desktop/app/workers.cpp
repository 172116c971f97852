#include "desktop/app/workers.h"

#include <cstdio>
#include <string_view>

#include "core/media_foundation/media_worker.h"
#include "core/net/keys/key_store.h"
#include "core/speech/speech_worker.h"

namespace durira::app {
namespace {

bool first_argument_is(int argc, char** argv, std::string_view name) { return argc > 1 && argv[1] == name; }

// A worker whose engine is not part of this build: start-up failed.
int unavailable_worker(std::string_view what) {
  std::fprintf(stderr, "the %.*s is not part of this build of Durira\n", int(what.size()), what.data());
  return 1;
}

}  // namespace

std::optional<int> media_worker_entry(int argc, char** argv) { return media::media_worker_main(argc, argv); }

std::optional<int> speech_worker_entry(int argc, char** argv) { return speech::speech_worker_main(argc, argv); }

std::optional<int> voice_worker_entry(int argc, char** argv) {
  if (!first_argument_is(argc, argv, "--voice-worker")) return std::nullopt;
  return unavailable_worker("voice worker");
}

std::optional<int> worker_mode(int argc, char** argv) {
  for (auto entry : {media_worker_entry, speech_worker_entry, voice_worker_entry})
    if (auto code = entry(argc, argv)) return code;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--forget-keys") return net::keys::forget_keys(net::keys::kTargetPrefix) ? 0 : 1;
  return std::nullopt;
}

}  // namespace durira::app
