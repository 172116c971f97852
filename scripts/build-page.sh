#!/usr/bin/env bash
# Builds the page into the folder given as the first argument.
set -euo pipefail
out=$1
cd "$(dirname "$0")/../frontend"
# A fresh install whenever the lock file differs from what node_modules was installed from.
if ! cmp -s package-lock.json node_modules/.durira-lock 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.durira-lock
fi
npx tsc --noEmit -p .
npx tsc --noEmit -p tsconfig.model.json
npx vite build --outDir "$out" --emptyOutDir --logLevel warn
