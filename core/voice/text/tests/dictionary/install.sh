#!/usr/bin/env bash
# Installs the test dictionary package when its lock file changed, then writes node_modules/cmudict.dict.
set -euo pipefail
cd "$(dirname "$0")"
if ! cmp -s package-lock.json node_modules/.durira-lock 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.durira-lock
fi
node write-dict.mjs node_modules/cmudict.dict.part
mv node_modules/cmudict.dict.part node_modules/cmudict.dict
