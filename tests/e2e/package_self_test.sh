#!/usr/bin/env bash
# A real package built around a real executable (the installer's test program) reads itself
# through /proc/self/exe, started by an absolute path from another folder.
# package_self_noproc_test.sh tries the start without /proc.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/self_package.sh"
make_self_package

mkdir -p "$work/run-proc"
(cd "$work/run-proc" && ORVANTIS_SELF_PACKAGE="packaged $$" "$work/package" --gtest_filter='PackageSelf.*') \
    >"$work/run-proc.log" 2>&1 || { cat "$work/run-proc.log"; echo "FAIL: the start through /proc/self/exe"; exit 1; }
passed "$work/run-proc.log" || { cat "$work/run-proc.log"; echo "FAIL: PackageSelf did not pass"; exit 1; }
echo "ok: the package read itself through /proc/self/exe"
