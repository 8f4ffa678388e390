# Shared by package_self_test.sh and package_self_noproc_test.sh: a real package built
# around a real executable (the installer's test program), which then reads itself through
# its PackageSelf test.
#
# A test sources this file and calls `make_self_package`: $work/package is then the package,
# removed with $work when the test ends.

tests=$BUILD_DIR/tests/installer_tests
[[ -x $tests ]] || { echo "FAIL: $tests is not built" >&2; exit 1; }
command -v zip >/dev/null || { echo "skip: zip is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_self_package() {
    mkdir -p "$work/product/bin"
    echo "packaged $$" >"$work/product/marker"
    printf '#!/bin/sh\n' >"$work/product/bin/tool"
    chmod 0755 "$work/product/bin/tool"
    (cd "$work/product" && zip -q -X -r ../payload.zip .)

    cp "$tests" "$work/package"
    local size
    size=$(stat -c %s "$work/package")
    cat "$work/payload.zip" >>"$work/package"
    printf '%013d\n' "$size" >>"$work/package"
}

# passed LOG: the package's one PackageSelf test ran and passed.
passed() { grep -q '\[  PASSED  \] 1 test' "$1"; }
