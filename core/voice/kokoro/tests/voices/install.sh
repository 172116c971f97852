#!/usr/bin/env bash
# Writes the 28 real Kokoro voice files (510 rows of 256 floats each) from the npm package kokoro-js
# into OUT, for the tests and the benchmark: the very files of the voice pack, each checked against
# the pack's table. The package is fetched once and kept beside this script while its digest holds;
# only its voices are unpacked.
# Usage: install.sh OUT
set -euo pipefail
out=$(realpath -m "$1")
cd "$(dirname "$0")"
table=../../../../speech/tests/fixtures/pack-sources.tsv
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
# relative path, digest and the member of the package that holds it, for each voice of the table.
mapfile -t voices < <(awk -F'\t' -v p="$package" '$9 == p { print $1 "\t" $3 "\t" $10 }' "$table")
((${#voices[@]} == 28)) || { echo "the pack table lists ${#voices[@]} voices from $package, not 28" >&2; exit 1; }
members=()
for row in "${voices[@]}"; do members+=("$(cut -f3 <<<"$row")"); done
unpacked=$(mktemp -d)
tar -xzf "$kept" -C "$unpacked" "${members[@]}"
mkdir -p "$out"
for row in "${voices[@]}"; do
  IFS=$'\t' read -r relative sha member <<<"$row"
  echo "$sha  $unpacked/$member" | sha256sum --check --status ||
    { echo "$member of $package is not the voice pack's $relative" >&2; rm -rf "$unpacked"; exit 1; }
  cp -f "$unpacked/$member" "$out/$(basename "$relative")"
done
rm -rf "$unpacked"
