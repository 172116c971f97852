#!/usr/bin/env bash
# Runs browser test files from a queue file shared with other workers, each worker in a test session of its own
# (see test-session.sh), until the queue is empty. A line of the queue is taken whole and its files (names without
# .test.mjs, separated by spaces) run one after another. A file's output is printed whole once it ends;
# LOGS/results.tsv gets "name<TAB>milliseconds<TAB>exit status" a file.
#   dbus-run-session -- scripts/test-session.sh scripts/browser-test-worker.sh QUEUE LOGS
set -uo pipefail
cd "$(dirname "$0")/.."
queue=$1
logs=$2

# Takes the queue's first line into `line` under the queue's lock; fails when the queue is empty.
take() {
  local lock
  exec {lock}>>"$queue.lock"
  flock "$lock"
  line=$(head -n 1 "$queue")
  [[ -z $line ]] || sed -i 1d "$queue"
  exec {lock}>&-
  [[ -n $line ]]
}

run_file() {
  local name=$1 start ms status=0
  # Each file starts with no provider key stored, as in a session of its own: the session's keyring is shared by
  # the files this worker runs in turn.
  "$DURIRA_BINARY" --forget-keys >/dev/null 2>&1 || true
  start=$(date +%s%N)
  # The limit holds for the whole file, which node runs as one test: a file still running after ten minutes is hung.
  (cd e2e && node --test --test-reporter=spec --test-timeout=600000 "tests/$name.test.mjs") >"$logs/$name.log" 2>&1 || status=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  {
    flock 9
    printf '%s\t%s\t%s\n' "$name" "$ms" "$status" >>"$logs/results.tsv"
    echo "── $name ($ms ms, exit status $status)"
    cat "$logs/$name.log"
  } 9>>"$logs/print.lock"
}

while take; do
  for name in $line; do run_file "$name"; done
done
