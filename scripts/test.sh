#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
# ORVANTIS_SANITIZER=tsan or asan builds and runs the tests under that sanitizer instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh"
case "${ORVANTIS_SANITIZER:-}" in
  tsan) export BUILD_DIR=$here/build-tsan; extra=(-DORVANTIS_TSAN=ON) ;;
  asan) export BUILD_DIR=$here/build-asan; extra=(-DORVANTIS_ASAN=ON) ;;
  *) export BUILD_DIR=${BUILD_DIR:-$here/build}; extra=() ;;
esac
bash "$here/scripts/build.sh" "${extra[@]}"
cd "$BUILD_DIR"
ctest --output-on-failure -j2
