#!/usr/bin/env bash
# A real package built around a real executable (the installer's test program) reads itself:
# through /proc/self/exe, and, inside a private mount namespace where /proc is hidden,
# through the path it was started by.
set -euo pipefail

tests=$BUILD_DIR/tests/installer_tests
[[ -x $tests ]] || { echo "FAIL: $tests is not built" >&2; exit 1; }
command -v zip >/dev/null || { echo "skipped: zip is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/product/bin"
echo "packaged $$" > "$work/product/marker"
printf '#!/bin/sh\n' > "$work/product/bin/tool"
chmod 0755 "$work/product/bin/tool"
(cd "$work/product" && zip -q -X -r ../payload.zip .)

cp "$tests" "$work/package"
size=$(stat -c %s "$work/package")
cat "$work/payload.zip" >> "$work/package"
printf '%013d\n' "$size" >> "$work/package"

run() {  # folder, then how to start the package
    local folder=$1
    shift
    mkdir -p "$folder"
    (cd "$folder" && ORVANTIS_SELF_PACKAGE="packaged $$" "$@" --gtest_filter='PackageSelf.*') \
        > "$folder.log" 2>&1 || { cat "$folder.log"; echo "FAIL: $*" >&2; exit 1; }
    grep -q '\[  PASSED  \] 1 test' "$folder.log" || { cat "$folder.log"; exit 1; }
}

# 1. From another folder by an absolute path: /proc/self/exe.
run "$work/run-proc" "$work/package"

# 2. With /proc hidden: the start path, relative to the working folder. Not under the
# address sanitizer: its leak checker needs /proc, and its options are read from there too.
if grep -qa __asan_init "$tests"; then
    echo "note: a sanitized build; the /proc-less start is tried in the normal build"
elif [[ $(id -u) -eq 0 ]] && unshare --mount --propagation private true 2>/dev/null; then
    mkdir -p "$work/run-noproc"
    cp "$work/package" "$work/run-noproc/package"
    unshare --mount --propagation private bash -c '
        set -e
        mount -t tmpfs none /proc
        [[ ! -e /proc/self/exe ]]
        cd "$1"
        ORVANTIS_SELF_PACKAGE="$2" ./package --gtest_filter="PackageSelf.*" > ../run-noproc.log 2>&1
    ' _ "$work/run-noproc" "packaged $$" || { cat "$work/run-noproc.log"; exit 1; }
    grep -q '\[  PASSED  \] 1 test' "$work/run-noproc.log" || { cat "$work/run-noproc.log"; exit 1; }
else
    echo "note: unshare -m is not permitted here; the /proc-less start was not tried"
fi
echo "ok"
