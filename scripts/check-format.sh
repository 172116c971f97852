#!/usr/bin/env bash
# Checks that the native sources keep the layout of .clang-format; with --fix, rewrites the files that do not.
#   scripts/check-format.sh          lists the files that differ and fails
#   scripts/check-format.sh --fix    formats them in place
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
[[ ${1:-} == --fix ]] && fix=1
format=$(command -v clang-format-14 || command -v clang-format)
# Tracked and new files alike; third-party headers and generated files are not ours to lay out.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  'core/*.cpp' 'core/*.cc' 'core/*.c' 'core/*.h' 'desktop/*.cpp' 'desktop/*.h' 'tools/*.cpp' 'tools/*.h' |
  grep -vE '/node_modules/|^core/speech/sherpa_c\.h$' | sort -u)
if ((fix)); then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$format" -i --style=file
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$format" --dry-run -Werror --style=file 2>"$report"; then
  grep -oE '^[^:]+\.(cpp|cc|c|h):' "$report" | sort -u | sed 's/:$//; s/^/not formatted: /' >&2
  echo "run scripts/check-format.sh --fix" >&2
  exit 1
fi
