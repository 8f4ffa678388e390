#!/usr/bin/env bash
# A real package built around a real executable (the installer's test program) reads itself
# where /proc is hidden (a private mount namespace with an empty /proc): through the path it
# was started by, relative to the working folder.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/self_package.sh"

# The sanitizers need /proc: the address sanitizer's leak checker and options, the thread
# sanitizer's memory map.
if grep -qaE '__asan_init|__tsan_init' "$tests"; then
    echo "skip: a sanitized build; the start without /proc is tried in the normal build"
    exit 77
fi
[[ $(id -u) -eq 0 ]] || { echo "skip: needs root for a private mount namespace"; exit 77; }
unshare --mount --propagation private true 2>/dev/null ||
    { echo "skip: unshare -m is not permitted here"; exit 77; }

make_self_package
mkdir -p "$work/run-noproc"
cp "$work/package" "$work/run-noproc/package"
unshare --mount --propagation private bash -c '
    set -e
    mount -t tmpfs none /proc
    [[ ! -e /proc/self/exe ]]
    cd "$1"
    ORVANTIS_SELF_PACKAGE="$2" ./package --gtest_filter="PackageSelf.*" > ../run-noproc.log 2>&1
' _ "$work/run-noproc" "packaged $$" ||
    { cat "$work/run-noproc.log"; echo "FAIL: the start without /proc"; exit 1; }
passed "$work/run-noproc.log" || { cat "$work/run-noproc.log"; echo "FAIL: PackageSelf did not pass"; exit 1; }
echo "ok: the package read itself through its start path, without /proc"
