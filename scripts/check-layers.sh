#!/usr/bin/env bash
# Fails when a folder of core/ includes a header of a core folder its library does not link.
# The argument is the build's core-layers.txt: one "folder: linked folders" line per library.
set -euo pipefail
layers=$1
cd "$(dirname "$0")/.."
status=0
while IFS= read -r line; do
  folder=${line%%:*}
  allowed=" $folder ${line#*:} "
  while IFS= read -r hit; do
    used=${hit#*\"core/}
    used=${used%%/*}
    if [[ $allowed != *" $used "* ]]; then
      echo "core/$folder may not use core/$used: ${hit%%:#*}" >&2
      status=1
    fi
  done < <(grep -rnoE '#include "core/[a-z_]+/' "core/$folder" --include='*.cpp' --include='*.h' --include='*.cc' |
             grep -vE '/(tests|bench)/' | sed -E 's/:[0-9]+:/:/' || true)
done <"$layers"
exit $status
