#!/usr/bin/env bash
# Installs the Debian packages Durira needs to build, run and test. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git ccache clang-format-14 clang lld
  libboost1.81-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev libssl-dev openssl libsodium-dev
  libbrotli-dev brotli nlohmann-json3-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libsecret-1-dev libidn2-dev openssl libsecret-tools gnome-keyring dbus dbus-x11
  chromium xvfb xdotool openbox zenity ffmpeg minisign espeak-ng flite sox python3-onnx python3-numpy
  nodejs npm
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm may come from outside Debian on a prepared machine; keep those.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
