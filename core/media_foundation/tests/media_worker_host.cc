// A stand-in program entry for tests: runs the media worker exactly as the program's entry does.
#include "core/media_foundation/media_worker.h"

int main(int argc, char** argv) { return durira::media::media_worker_main(argc, argv).value_or(3); }
