// The editor's start-up after the worker switches: harness options, the shared states, the
// dispatcher and host, the one-time setup, then the main loop until the program ends.
#pragma once

namespace durira::app {

// Returns the process exit code.
int run(int argc, char** argv);

}  // namespace durira::app
