// The speech worker on its own, started by the tests as a child process.
#include "core/speech/speech_worker.h"

int main(int argc, char** argv) { return durira::speech::speech_worker_main(argc, argv).value_or(2); }
