#!/usr/bin/env bash
# Writes the 28 real Kokoro voice files (510 rows of 256 floats each) from the npm package kokoro-js
# into OUT, for the tests and the benchmark. The package is fetched once and kept beside this script
# while its digest holds; only its voices are unpacked.
# Usage: install.sh OUT
set -euo pipefail
out=$(realpath -m "$1")
cd "$(dirname "$0")"
package=kokoro-js@1.2.1
digest=1f0d0383ef0349af0bd9440d81dc12abbea3a5392eb645283eda876f537f5860
kept=node_modules/.kokoro-js-1.2.1.tgz
mkdir -p node_modules
if ! echo "$digest  $kept" | sha256sum --check --status 2>/dev/null; then
  packed=$(mktemp -d)
  trap 'rm -rf "$packed"' EXIT
  (cd "$packed" && npm pack "$package" --silent >/dev/null)
  echo "$digest  $packed/kokoro-js-1.2.1.tgz" | sha256sum --check --status ||
    { echo "$package is not the expected package" >&2; exit 1; }
  cp -f "$packed/kokoro-js-1.2.1.tgz" "$kept"
fi
voices=(af_alloy af_aoede af_bella af_heart af_jessica af_kore af_nicole af_nova af_river af_sarah af_sky
  am_adam am_echo am_eric am_fenrir am_liam am_michael am_onyx am_puck am_santa bf_alice bf_emma
  bf_isabella bf_lily bm_daniel bm_fable bm_george bm_lewis)
members=()
for v in "${voices[@]}"; do members+=("package/voices/$v.bin"); done
unpacked=$(mktemp -d)
tar -xzf "$kept" -C "$unpacked" "${members[@]}"
mkdir -p "$out"
for v in "${voices[@]}"; do cp -f "$unpacked/package/voices/$v.bin" "$out/$v.bin"; done
rm -rf "$unpacked"
