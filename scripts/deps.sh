#!/usr/bin/env bash
# Installs every Debian package that building, testing and the demo need.
set -euo pipefail
packages=(
  cmake ninja-build g++ make pkg-config file
  libgtest-dev libtermbox-dev zlib1g-dev libdeflate-dev
  tmux zip unzip libarchive-tools python3 util-linux procps coreutils bash
  clang libclang-rt-14-dev unicode-data inotify-tools
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
