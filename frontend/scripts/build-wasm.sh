#!/usr/bin/env bash
# Builds the page's WebAssembly kernels from their C sources into TypeScript modules beside them that carry the
# module's bytes (base64), so the page and its tests load them without a fetch. With --check, builds them into
# a scratch folder and fails when a committed module is not what its source builds to. Needs clang and lld.
set -euo pipefail
cd "$(dirname "$0")/.."
sources=(src/services/render/soft/softCompose.c src/model/studio/whiteboard/image/morphology.c src/model/studio/whiteboard/image/resample.c src/model/studio/whiteboard/pcg64.c src/model/studio/whiteboard/elements/blur.c src/services/studio/stickman/figureRaster.c)
check=0
[[ ${1:-} == --check ]] && check=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for source in "${sources[@]}"; do
  built="$scratch/kernel.wasm"
  clang --target=wasm32 -O3 -msimd128 -nostdlib -Wl,--no-entry -Wl,--export-dynamic -Wl,--export=__heap_base \
    -Wl,--import-memory -Wl,--strip-all -o "$built" "$source"
  module="${source%.c}Kernel.ts"
  {
    echo "// Built from $(basename "$source") by frontend/scripts/build-wasm.sh; do not edit."
    echo "export const KERNEL_BASE64 ="
    echo "  '$(base64 -w0 "$built")';"
  } > "$scratch/module.ts"
  if ((check)); then
    cmp -s "$scratch/module.ts" "$module" || { echo "$module is not built from $source: run frontend/scripts/build-wasm.sh" >&2; status=1; }
  else
    cp "$scratch/module.ts" "$module"
  fi
done
exit $status
