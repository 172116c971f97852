#!/usr/bin/env bash
# Sets up, builds and runs every test: native tests, page tests and browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/compiler-cache.sh
scripts/build.sh
exec dbus-run-session -- scripts/test-session.sh
