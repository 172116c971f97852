#!/usr/bin/env bash
# Runs the tests inside a private D-Bus session with an unlocked keyring and a virtual display.
# With arguments, runs that one command in the same surroundings instead of the whole suite, e.g.
#   dbus-run-session -- scripts/test-session.sh node --test e2e/tests/media-tab.test.mjs
# DURIRA_BROWSER_SHARDS (default 2) sets how many browser test files run at once, each shard in a session of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The compiler cache stays the user's: the sanitized voice build below compiles through it.
source scripts/compiler-cache.sh
scratch=$(mktemp -d)
Xvfb_pid=
cleanup() {
  [[ -n $Xvfb_pid ]] && kill "$Xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_CONFIG_HOME=$scratch/home/.config
export XDG_CACHE_HOME=$scratch/home/.cache XDG_STATE_HOME=$scratch/home/.local/state XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# An empty password creates no login keyring; this throwaway keyring lives in the scratch HOME.
# The daemon ends with the private D-Bus session it serves.
eval "$(printf 'durira-test-keyring' | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL

# Xvfb takes the first free display and writes its number once it accepts clients.
exec {display_fd}>"$scratch/display"
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
Xvfb_pid=$!
exec {display_fd}>&-
for ((tries = 0; tries < 200; tries++)); do
  [[ -s $scratch/display ]] && break
  kill -0 "$Xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=:$(tr -dc 0-9 <"$scratch/display")

export DURIRA_BINARY=${DURIRA_BINARY:-$root/build/desktop/durira}
if (($#)); then
  status=0
  "$@" || status=$?
  exit $status
fi

# Media that tests make with ffmpeg, kept for this run only (see e2e/lib/media.mjs).
export DURIRA_TEST_MEDIA_CACHE=$scratch/media
mkdir "$DURIRA_TEST_MEDIA_CACHE"

# `timed NAME CMD…` runs a phase and notes its seconds and outcome.
timed() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  printf '%s\t%s\t%s\n' "$name" $((SECONDS - start)) "$status" >>"$scratch/phases"
  return $status
}

browser_tests() {
  (cd e2e && { cmp -s package-lock.json node_modules/.durira-lock 2>/dev/null || { npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.durira-lock; }; }) || return 1
  local shards=${DURIRA_BROWSER_SHARDS:-2} times=build/browser-test-times.tsv queue=$scratch/browser-queue logs=$scratch/browser-logs
  mkdir "$logs"
  # The longest files first, by the last run's times (only the order depends on them); files without a time lead.
  local -A took=()
  local name ms
  if [[ -f $times ]]; then
    while IFS=$'\t' read -r name ms _; do took[$name]=$ms; done <"$times"
  fi
  # The files that listen on, or ask for, the local AI servers' fixed ports (see e2e/lib/local-servers.mjs) share
  # those ports, and so do the files that show a studio, whose window asks the local model's port whether a model
  # answers: they make one line of the queue, run one after another by one worker.
  local ports=() others=() sum=0
  for file in e2e/tests/*.test.mjs; do
    name=$(basename "$file" .test.mjs)
    if grep -q -i -E '\b(8080|11434)\b|local-servers\.mjs|studio' "$file"; then
      ports+=("$name")
      sum=$((sum + ${took[$name]:-999999999}))
    else
      others+=("$(printf '%s\t%s' "${took[$name]:-999999999}" "$name")")
    fi
  done
  { ((${#ports[@]})) && printf '%s\t%s\n' "$sum" "${ports[*]}"; ((${#others[@]})) && printf '%s\n' "${others[@]}"; } |
    sort -rn | cut -f2 >"$queue"
  local expected
  expected=$(wc -w <"$queue")
  local pids=() status=0
  for ((shard = 0; shard < shards; shard++)); do
    dbus-run-session -- scripts/test-session.sh scripts/browser-test-worker.sh "$queue" "$logs" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  local ran failed
  ran=$(wc -l <"$logs/results.tsv" 2>/dev/null || echo 0)
  failed=$(awk -F'\t' '$3 != 0 { print $1 }' "$logs/results.tsv" 2>/dev/null)
  echo "browser test files (ms, exit status), $shards at a time:"
  sort -t$'\t' -k2,2rn "$logs/results.tsv" | awk -F'\t' '{ printf "  %-28s %8d  %s\n", $1, $2, $3 }'
  ((ran == expected)) || { echo "only $ran of $expected browser test files ran" >&2; status=1; }
  [[ -z $failed ]] || { echo "failed browser test files:" $failed >&2; status=1; }
  cp "$logs/results.tsv" "$times" 2>/dev/null || true
  return $status
}

status=0
# The format check and lint, Vitest, and the sanitized voice build run beside ctest: none of them uses the keyring
# or the display.
(
  checks=0
  timed format scripts/check-format.sh || checks=1
  timed lint bash -c 'cd frontend && npm run --silent lint' || checks=1
  exit $checks
) >"$scratch/page-checks.log" 2>&1 &
page_checks=$!
timed vitest bash -c 'cd frontend && npx vitest run' >"$scratch/vitest.log" 2>&1 &
vitest=$!
timed voice-sanitizers scripts/voice-sanitizers.sh >"$scratch/voice-sanitizers.log" 2>&1 &
sanitizers=$!
# The tests that use the session's shared keyring run one at a time after the rest: the keyring daemon
# answers calls from several processes at once unreliably.
shared_keyring='^(KeyringTest\.|ProcessEntry\..*ForgetKeys)'
timed ctest ctest --test-dir build --output-on-failure --timeout 300 -j"$(nproc)" -E "$shared_keyring" || status=1
timed ctest-keyring ctest --test-dir build --output-on-failure --timeout 300 -R "$shared_keyring" || status=1
wait "$page_checks" || status=1
cat "$scratch/page-checks.log"
wait "$vitest" || status=1
cat "$scratch/vitest.log"
wait "$sanitizers" || status=1
cat "$scratch/voice-sanitizers.log"
if compgen -G "e2e/tests/*.test.mjs" >/dev/null; then
  timed browser-tests browser_tests || status=1
fi
echo "phases (seconds, exit status):"
awk -F'\t' '{ printf "  %-18s %6d  %s\n", $1, $2, $3 }' "$scratch/phases"
exit $status
