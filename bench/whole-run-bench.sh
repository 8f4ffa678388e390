#!/usr/bin/env bash
# The whole installation run as an administrator meets it: the real installer package of the
# reference product, in a tmux pane of 80 x 24, from the OK press to the service question
# (copy, extraction, flush to the disk, the move into the destination, the companion tools),
# against `unzip -q` into a folder beside the destination, `mv` of that folder into place and
# `sync -f`, in the same folder on the same file system, alternating, RUNS rounds (default 3).
# It prints the medians and, for our runs, where the time went: until the progress bar shows
# 10 % (the copy), until it shows 65 % (the extraction) and the rest (flush, move, tools).
# The screen is read every 10 ms, so each figure may be up to about 20 ms late.
#
# Usage (as root): bench/whole-run-bench.sh
# Environment: BUILD_DIR (default: build), BENCH_DIR (the payload, default:
# /tmp/orvantis-extract-bench, as bench/extract-bench.sh makes it), RUNS.
# Runs inside a private mount namespace: the host's /etc and /usr/local are never touched.
# Not part of ctest: it prints figures and exits 0 unless a run fails.
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${BUILD_DIR:-$SOURCE_DIR/build}" && pwd)
BENCH_DIR=${BENCH_DIR:-${TMPDIR:-/tmp}/orvantis-extract-bench}
RUNS=${RUNS:-3}
export SOURCE_DIR BUILD_DIR BENCH_DIR RUNS
payload=$BENCH_DIR/reference/payload.zip
if [[ ${1:-} != inside && ! -f $payload ]]; then
    echo "whole-run-bench: no $payload: run bench/extract-bench.sh reference first" >&2
    exit 1
fi
# shellcheck source=../tests/e2e/lib.sh
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"
export E2E_DEADLINE=60

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
median() {
    sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Fresh memory before each run (see docs/benchmarks.md), touched in a tmpfs so that no disk
# is kept busy discarding the file's blocks meanwhile.
touch_memory() {
    dd if=/dev/zero of=/dev/shm/orvantis-memory-touch bs=1M count=2048 status=none
    rm -f /dev/shm/orvantis-memory-touch
}
progress() { screen | sed -n 9p | grep -oE '[0-9]+%' | tr -d % || true; }

# Polls every 10 ms until COMMAND succeeds; fails after E2E_DEADLINE seconds.
poll() {
    local deadline=$((SECONDS + E2E_DEADLINE))
    until "$@"; do
        ((SECONDS < deadline)) || { echo "whole-run-bench: timed out" >&2; screen >&2; exit 1; }
        sleep 0.01
    done
}
copied() { local p; p=$(progress); [[ -n $p ]] && ((p >= 10)); }
extracted() { local p; p=$(progress); [[ -n $p ]] && ((p >= 65)); }
asked() { shows "Run as Linux service to start ?"; }

run_ours() {
    local r=$1 start
    # Beside the destination, in the sandbox's /usr/local: the move renames within one mount.
    local dir=/usr/local/setup.$r
    mkdir -p "$dir" && cp "$work/package" "$dir/package"
    sync
    echo 2 >/proc/sys/vm/drop_caches
    cat "$dir/package" >/dev/null
    touch_memory
    start_installer "ours$r" "$dir" "$dir/package"
    keys Tab Tab Tab
    wait_for "OK and Cancel to be drawn up" main_buttons_up
    start=$(now)
    keys Enter
    poll copied
    local t_copy t_extract t_all
    t_copy=$(since "$start")
    poll extracted
    t_extract=$(since "$start")
    poll asked
    t_all=$(since "$start")
    echo "$t_all" >>"$work/ours.times"
    echo "$t_copy" >>"$work/ours.copy"
    echo "$t_extract" >>"$work/ours.extract"
    printf 'round %d: ours %s s (10 %% at %s s, 65 %% at %s s)\n' "$r" "$t_all" "$t_copy" "$t_extract"
    answer_no_and_finish
    wait_ended 0
    tm kill-session -t "$pane" 2>/dev/null || true
    # Kept, not removed: a large removal slows the next runs down.
    mv /usr/local/Orvantis "/usr/local/trash/ours.$r"
}

run_unzip() {
    local r=$1 start dir=/usr/local/unzip.$r
    mkdir -p "$dir"
    sync
    echo 2 >/proc/sys/vm/drop_caches
    cat "$payload" >/dev/null
    touch_memory
    start=$(now)
    (cd "$dir" && unzip -q "$payload" -d OrvantisTemp &&
        mv OrvantisTemp /usr/local/Orvantis && sync -f /usr/local/Orvantis)
    local t
    t=$(since "$start")
    echo "$t" >>"$work/unzip.times"
    printf 'round %d: unzip + mv + sync %s s\n' "$r" "$t"
    mv /usr/local/Orvantis "/usr/local/trash/unzip.$r"
}

mkdir -p /usr/local/trash
cp "$payload" /usr/local/payload.zip
payload=/usr/local/payload.zip
make_package "$payload" "$work/package"
echo "machine: $(nproc) processors for this run, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "working folder and destination on: $(findmnt -n -o SOURCE,FSTYPE -T /usr/local | tr -s ' ')"
for ((r = 1; r <= RUNS; r++)); do
    if ((r % 2)); then
        run_ours "$r"
        run_unzip "$r"
    else
        run_unzip "$r"
        run_ours "$r"
    fi
done
ours=$(median <"$work/ours.times")
unzip=$(median <"$work/unzip.times")
printf '\nwhole run, medians of %d: ours %s s (copy until %s s, extraction until %s s), unzip + mv + sync %s s, ours / unzip %s\n' \
    "$RUNS" "$ours" "$(median <"$work/ours.copy")" "$(median <"$work/ours.extract")" "$unzip" \
    "$(awk -v a="$ours" -v b="$unzip" 'BEGIN { printf "%.3f", a / b }')"
exit 0
