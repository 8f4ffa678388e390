#!/usr/bin/env bash
# Start-up without a usable terminal: a user who is not root sees the banner on standard
# output and the root message on standard error, with exit status 0; root without a
# terminal sees the banner and one line with the reason, with exit status 1.
set -euo pipefail

bin="$BUILD_DIR/orvantis-installer"
[[ -x "$bin" ]] || { echo "FAIL: $bin is missing"; exit 1; }

version=$(sed -n 's/^ORVANTIS_VERSION:STRING=//p' "$BUILD_DIR/CMakeCache.txt")
[[ -n "$version" ]] || version="<< dev >>"
banner_start="Orvantis Linux Installer $version"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy every user may run, wherever the build folder lives.
chmod 755 "$work"
install -m 755 "$bin" "$work/installer"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

check_banner() {
    local out=$1
    [[ $(wc -l <"$out") -eq 1 ]] || fail "stdout is not exactly one line: $(cat -A "$out")"
    [[ $(head -n 1 "$out") == "$banner_start"* ]] ||
        fail "banner does not start with \"$banner_start\": $(cat "$out")"
}

# Not root.
if [[ $(id -u) -eq 0 ]]; then
    as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    as_nobody=()
fi
rc=0
"${as_nobody[@]}" "$work/installer" </dev/null >"$work/out" 2>"$work/err" || rc=$?
[[ $rc -eq 0 ]] || fail "not root: exit status $rc, expected 0"
check_banner "$work/out"
printf 'This program must be run as root! (sudo)\n' >"$work/expected_err"
cmp -s "$work/err" "$work/expected_err" || fail "not root: stderr is \"$(cat "$work/err")\""

# Root, but no terminal at all (a new session without a controlling terminal).
if [[ $(id -u) -eq 0 ]]; then
    rc=0
    setsid -w "$work/installer" </dev/null >"$work/out" 2>"$work/err" || rc=$?
    [[ $rc -eq 1 ]] || fail "no terminal: exit status $rc, expected 1"
    check_banner "$work/out"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "no terminal: stderr is not one line: $(cat "$work/err")"
    grep -q "no terminal" "$work/err" || fail "no terminal: reason missing: $(cat "$work/err")"
fi

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "start-up checks passed"
