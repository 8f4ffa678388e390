#!/usr/bin/env bash
# A destination on another file system, or on a read-only mount: the move's renames cannot
# reach it, so the run refuses it before it changes anything, naming the mounts; the move
# itself fails with the cross-device error. The mounts are tmpfs file systems and a
# read-only bind mount, all inside a private mount namespace, so the host is never touched:
#   MNT/work         a tmpfs: the tests' temporary folders and working folders
#   MNT/work/robind  MNT/work/kept mounted again, read-only
#   MNT/other        another tmpfs
#   MNT/ro           a read-only tmpfs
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
mount -t tmpfs -o size=1m tmpfs "$mnt"
mkdir "$mnt/work" "$mnt/other" "$mnt/ro"
mount -t tmpfs -o size=64m tmpfs "$mnt/work"
mount -t tmpfs -o size=8m tmpfs "$mnt/other"
mount -t tmpfs -o size=1m,ro tmpfs "$mnt/ro"
mkdir "$mnt/work/kept" "$mnt/work/robind"
mount --bind "$mnt/work/kept" "$mnt/work/robind"
mount -o remount,bind,ro "$mnt/work/robind"

filter='FolderMoveCrossDevice.*:MoveFileSystemCheck.*:RunOnAnotherFileSystem.*'
count=$("$tests" --gtest_list_tests --gtest_filter="$filter" | grep -c '^  ')
out=$(TMPDIR=$mnt/work ORVANTIS_XDEV_WORK=$mnt/work ORVANTIS_XDEV_DEST=$mnt/other \
    ORVANTIS_RO_DEST=$mnt/ro ORVANTIS_RO_BIND=$mnt/work/robind \
    ORVANTIS_RO_BIND_SOURCE=$mnt/work/kept "$tests" --gtest_filter="$filter" 2>&1) || {
    echo "$out"
    exit 1
}
echo "$out"
grep -q "\[  PASSED  \] $count tests" <<<"$out" || { echo "FAIL: not all $count tests ran" >&2; exit 1; }
! grep -q '\[  SKIPPED \]' <<<"$out" || { echo "FAIL: a test was skipped" >&2; exit 1; }
