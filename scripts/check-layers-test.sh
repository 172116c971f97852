#!/usr/bin/env bash
# Shows that scripts/check-layers.sh catches each kind of forbidden include: it passes on a copy of
# this tree, then fails, naming the file, once one forbidden include is planted in the copy.
set -euo pipefail
layers=$1
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

mkdir -p "$scratch/tree"
(cd "$root" && find core desktop -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.cc' \) -print0 |
  tar --null -T - -cf -) | tar -xf - -C "$scratch/tree"
if ! "$root/scripts/check-layers.sh" "$layers" "$scratch/tree" 2>"$scratch/err"; then
  echo "the unchanged tree fails the layer check:" >&2
  cat "$scratch/err" >&2
  exit 1
fi

# Each plant: the file, the include put in it, and the line the check must print.
plants=(
  'core/project/planted.h|#include "desktop/ipc/call.h"|core may not use desktop: core/project/planted.h'
  'desktop/ipc/planted.cpp|#include "desktop/app/app.h"|desktop/ipc may not use desktop/app: desktop/ipc/planted.cpp'
  'core/base/planted.cpp|#include "core/project/projects.h"|core/base may not use core/project: core/base/planted.cpp'
)
for plant in "${plants[@]}"; do
  IFS='|' read -r file include expected <<<"$plant"
  printf '%s\n' "$include" >"$scratch/tree/$file"
  if "$root/scripts/check-layers.sh" "$layers" "$scratch/tree" 2>"$scratch/err"; then
    echo "a planted '$include' in $file passed the layer check" >&2
    status=1
  elif ! grep -qxF "$expected" "$scratch/err"; then
    echo "a planted '$include' in $file failed without naming it; the check said:" >&2
    cat "$scratch/err" >&2
    status=1
  fi
  rm "$scratch/tree/$file"
done
exit $status
