// The voice worker on its own, started by the tests as a child process.
#include "core/voice/worker/voice_worker.h"

int main(int argc, char** argv) { return durira::voice::voice_worker_main(argc, argv).value_or(2); }
