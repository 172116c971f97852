#!/usr/bin/env bash
# Runs one command in a private D-Bus session with a keyring of its own (in a throwaway HOME), for the
# tests that lock the keyring, which would disturb the keyring every other test shares. E.g.
#   scripts/private-keyring.sh build/core/core_tests --gtest_filter='LockedKeyring.*'
# The command sees DURIRA_PRIVATE_KEYRING=1. The keyring's unlock prompt opens on DISPLAY when one is
# set (and then waits for a password nobody types); without a display it fails at once.
set -euo pipefail
# The D-Bus session starts in the throwaway HOME too, so a keyring daemon it starts again on demand
# reads that HOME's keyrings and no others.
if [[ ${DURIRA_PRIVATE_KEYRING:-} != 1 ]]; then
  home=$(mktemp -d)
  status=0
  env DURIRA_PRIVATE_KEYRING=1 HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    dbus-run-session -- "$0" "$@" || status=$?
  rm -rf "$home"
  exit $status
fi
# The daemon ends with the D-Bus session it serves.
eval "$(printf 'durira-private-keyring' | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)"
export GNOME_KEYRING_CONTROL
status=0
"$@" || status=$?
exit $status
