#!/usr/bin/env bash
# The demo product's companion tools keep the command-line contract the installer relies on:
# VersionProbe exits 1 only for an older package, SchemaUpdater records the target version
# beside the database, EventJournal and OrvantisMan -setup write dated journal lines.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$SOURCE_DIR/demo/product" "$work/Orvantis"
dst=$work/Orvantis
cd "$work"  # the installer runs the tools from its own working folder, not the destination

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run WANTED_STATUS TOOL ARGS...
run() {
    local want=$1 status=0
    shift
    "$dst/$1" "${@:2}" </dev/null >/dev/null 2>&1 || status=$?
    ((status == want)) || fail "$* exited with $status, want $want"
}

installed=$(cat "$dst/version")
[[ $installed == 1.5.2 ]] || fail "the demo product records version '$installed'"
run 0 VersionProbe 1.5.2
run 0 VersionProbe 1.5.3
run 0 VersionProbe 1.10.0
run 0 VersionProbe 2
run 0 VersionProbe 1.5.2.1
run 1 VersionProbe 1.5.1
run 1 VersionProbe 1.4.99
run 1 VersionProbe 0.9
run 2 VersionProbe "<< dev >>"
run 2 VersionProbe ""
run 2 VersionProbe
run 2 VersionProbe 1.5.2 extra

run 0 SchemaUpdater -path "$dst/sqlite/Orvantis.db" -target 1.6.0
[[ $(cat "$dst/sqlite/schema_version") == 1.6.0 ]] || fail "SchemaUpdater did not record 1.6.0"
run 1 SchemaUpdater -path "$dst/sqlite/missing.db" -target 1.6.0
run 2 SchemaUpdater -path "$dst/sqlite/Orvantis.db"

run 0 EventJournal -iv 1.5.2b
run 0 EventJournal -nv 1.6.0
run 2 EventJournal -xx 1.6.0
run 0 OrvantisMan -setup
run 2 OrvantisMan
journal=$dst/Log/journal.log
date='[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
for line in "schema none -> 1.6.0" "installed 1.5.2b" "upgraded to 1.6.0" "management setup ran"; do
    grep -Eq "^$date $line" "$journal" || fail "journal lacks '$line': $(cat "$journal")"
done

run 2 WatchOrvantis -restart
run 0 WatchOrvantis -stop  # nothing running is no error

find "$SOURCE_DIR/demo/product" -type f -printf '%s\n' | awk '{ s += $1 } END { exit !(s < 16384) }' ||
    fail "the demo product grew beyond 16 KB"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "demo product: all checks passed"
