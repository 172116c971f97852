#!/usr/bin/env bash
# Fails when an include crosses a layer the build does not allow:
# - a folder of core/ includes a header of a core folder its library does not link;
# - core/ includes anything of desktop/;
# - desktop/ipc includes desktop/app (the app is built on the IPC layer, not the other way round).
# The first argument is the build's core-layers.txt: one "folder: linked folders" line per library. The
# second, the source tree to check, defaults to this repository. Tests and benches are not checked.
set -euo pipefail
layers=$(realpath "$1")
cd "${2:-$(dirname "$0")/..}"
status=0

# "file:#include "..."" for each include of `pattern` in the product sources under `folder`.
includes() {
  local folder=$1 pattern=$2
  [[ -d $folder ]] || return 0
  grep -rnoE "#include \"$pattern" "$folder" --include='*.cpp' --include='*.h' --include='*.cc' |
    grep -vE '/(tests|bench)/' | sed -E 's/:[0-9]+:/:/' || true
}

while IFS= read -r line; do
  folder=${line%%:*}
  allowed=" $folder ${line#*:} "
  while IFS= read -r hit; do
    [[ -n $hit ]] || continue
    used=${hit#*\"core/}
    used=${used%%/*}
    if [[ $allowed != *" $used "* ]]; then
      echo "core/$folder may not use core/$used: ${hit%%:#*}" >&2
      status=1
    fi
  done < <(includes "core/$folder" 'core/[a-z_]+/')
done <"$layers"

while IFS= read -r hit; do
  [[ -n $hit ]] || continue
  echo "core may not use desktop: ${hit%%:#*}" >&2
  status=1
done < <(includes core 'desktop/')

while IFS= read -r hit; do
  [[ -n $hit ]] || continue
  echo "desktop/ipc may not use desktop/app: ${hit%%:#*}" >&2
  status=1
done < <(includes desktop/ipc 'desktop/app/')
exit $status
