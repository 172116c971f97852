#!/usr/bin/env bash
# Runs the tests inside a private D-Bus session with an unlocked keyring and a virtual display.
# With arguments, runs that one command in the same surroundings instead of the whole suite, e.g.
#   dbus-run-session -- scripts/test-session.sh node --test e2e/tests/media-tab.test.mjs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scratch=$(mktemp -d)
Xvfb_pid=
cleanup() {
  [[ -n $Xvfb_pid ]] && kill "$Xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_CONFIG_HOME=$scratch/home/.config
export XDG_CACHE_HOME=$scratch/home/.cache XDG_STATE_HOME=$scratch/home/.local/state
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
# An empty password creates no login keyring; this throwaway keyring lives in the scratch HOME.
# The daemon ends with the private D-Bus session it serves.
eval "$(printf 'durira-test-keyring' | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
Xvfb_pid=$!
export DISPLAY=$display

export DURIRA_BINARY=${DURIRA_BINARY:-$root/build/desktop/durira}
if (($#)); then
  status=0
  "$@" || status=$?
  exit $status
fi

status=0
scripts/check-format.sh || status=1
# The tests that use the session's shared keyring run one at a time after the rest: the keyring daemon
# answers calls from several processes at once unreliably.
shared_keyring='^(KeyringTest\.|ProcessEntry\..*ForgetKeys)'
(cd build && ctest --output-on-failure --timeout 300 -j"$(nproc)" -E "$shared_keyring") || status=1
(cd build && ctest --output-on-failure --timeout 300 -R "$shared_keyring") || status=1
scripts/voice-sanitizers.sh || status=1
(cd frontend && npm run --silent lint) || status=1
(cd frontend && npx vitest run) || status=1
if compgen -G "e2e/tests/*.test.mjs" >/dev/null; then
  (cd e2e && { cmp -s package-lock.json node_modules/.durira-lock 2>/dev/null || { npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.durira-lock; }; } \
    && DURIRA_BINARY=$root/build/desktop/durira node --test --test-concurrency=1 --test-timeout=300000 tests/*.test.mjs) || status=1
fi
exit $status
