#!/usr/bin/env bash
# A destination on another file system: the move's first rename fails with the cross-device
# error. The other file system is a tmpfs mounted inside a private mount namespace.
set -euo pipefail

tests=$BUILD_DIR/tests/installer_tests
if [[ ${1:-} != inside ]]; then
    if [[ $(id -u) -ne 0 ]] || ! unshare --mount --propagation private true 2>/dev/null; then
        echo "skipped: unshare -m is not permitted here"
        exit 77
    fi
    [[ -x $tests ]] || { echo "FAIL: $tests is not built" >&2; exit 1; }
    mnt=$(mktemp -d)
    trap 'rmdir "$mnt"' EXIT
    unshare --mount --propagation private bash "$0" inside "$mnt"
    exit
fi

mnt=$2
mount -t tmpfs -o size=8m tmpfs "$mnt"
out=$(ORVANTIS_XDEV_DEST=$mnt "$tests" --gtest_filter='FolderMoveCrossDevice.*' 2>&1) || {
    echo "$out"
    exit 1
}
echo "$out"
grep -q '\[  PASSED  \] 1 test' <<<"$out" || { echo "FAIL: the test did not run" >&2; exit 1; }
