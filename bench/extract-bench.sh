#!/usr/bin/env bash
# Extraction benchmark on the reference payload: the installer's own copy + extraction
# (build/orvantis-extract-bench) against `unzip -q` and `bsdtar -xf` on the same archive and
# disk, alternating, RUNS times each; prints the medians, the ratios and our peak RSS.
#
# Environment: BUILD_DIR (default: build), BENCH_DIR (scratch folder, default:
# $BUILD_DIR/extract-bench; the payload is kept there between runs), RUNS (default 5).
# Not part of ctest: it prints figures and exits 0.
set -euo pipefail

SOURCE_ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$SOURCE_ROOT/build}
BENCH_DIR=${BENCH_DIR:-$BUILD_DIR/extract-bench}
RUNS=${RUNS:-5}
MAKE_PAYLOAD=$SOURCE_ROOT/../shared/bench/make-payload.py
IMAGE_SIZE=3777969
tool=$BUILD_DIR/orvantis-extract-bench

for need in unzip bsdtar python3 zip /usr/bin/time; do
    command -v "$need" >/dev/null || { echo "extract-bench: $need is missing" >&2; exit 1; }
done
if [[ ! -x $tool ]]; then
    cmake --build "$BUILD_DIR" --target orvantis-extract-bench >/dev/null
fi

mkdir -p "$BENCH_DIR"
if [[ ! -f $BENCH_DIR/payload.zip ]]; then
    echo "building the reference payload (once) ..."
    python3 "$MAKE_PAYLOAD" --outdir "$BENCH_DIR" >/dev/null
    rm -rf "$BENCH_DIR/product"
fi
payload=$BENCH_DIR/payload.zip
package=$BENCH_DIR/package
if [[ ! -f $package || $package -ot $payload ]]; then
    # image + archive + 13-digit offset of the archive + line feed
    { head -c "$IMAGE_SIZE" /dev/zero; cat "$payload"; printf '%013d\n' "$IMAGE_SIZE"; } > "$package"
fi
entries=$(unzip -Z1 "$payload" | wc -l)
printf 'package  %s bytes, archive %s bytes, %s entries\n' \
    "$(stat -c %s "$package")" "$(stat -c %s "$payload")" "$entries"

runs=$BENCH_DIR/runs
trash=$BENCH_DIR/trash
rm -rf "$runs" "$trash"
mkdir -p "$runs" "$trash"

# The machines hand freed memory back to their host; touch fresh memory before each run.
touch_memory() {
    dd if=/dev/zero of="$BENCH_DIR/memory-touch" bs=1M count=1024 status=none
    rm -f "$BENCH_DIR/memory-touch"
}

# run NAME COMMAND...: runs the command in an empty folder; appends "seconds rss_kb" to
# $runs/NAME. The previous output is moved aside, not deleted, just before the run.
run() {
    local name=$1
    shift
    if [[ -d $runs/$name.out ]]; then mv "$runs/$name.out" "$trash/$name.$RANDOM$RANDOM"; fi
    mkdir "$runs/$name.out"
    touch_memory
    local start end
    start=$(date +%s%N)
    (cd "$runs/$name.out" && /usr/bin/time -f '%M' -o "$runs/$name.rss" "$@" >/dev/null)
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 )) $(cat "$runs/$name.rss")" >> "$runs/$name"
}

for ((r = 1; r <= RUNS; r++)); do
    run ours "$tool" "$package"
    run unzip unzip -q "$payload"
    run bsdtar bsdtar -xf "$payload"
    run ours "$tool" "$package"
    run bsdtar bsdtar -xf "$payload"
    run unzip unzip -q "$payload"
done

# The extracted trees must agree.
diff -r "$runs/ours.out/OrvantisTemp" "$runs/unzip.out" >/dev/null ||
    { echo "extract-bench: our tree differs from unzip's" >&2; exit 1; }
[[ ! -e $runs/ours.out/OrvantisTemp.zip ]] || { echo "extract-bench: temporary archive left" >&2; exit 1; }

median() {  # column 1 of a file, microseconds -> median in seconds
    sort -n "$1" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f", m / 1e6 }'
}
ours=$(median "$runs/ours")
unz=$(median "$runs/unzip")
tar=$(median "$runs/bsdtar")
rss=$(sort -n -k2 "$runs/ours" | tail -1 | awk '{ printf "%.1f", $2 / 1024 }')
mbps=$(awk -v b="$(stat -c %s "$package")" -v s="$ours" 'BEGIN { printf "%.0f", b / 1e6 / s }')

printf '\nmedians of %d runs each (wall clock, same archive, same disk)\n' "$((RUNS * 2))"
printf '  ours (copy + extraction, every CRC checked)  %8s s   %s MB/s of package\n' "$ours" "$mbps"
printf '  unzip -q                                     %8s s\n' "$unz"
printf '  bsdtar -xf                                   %8s s\n' "$tar"
printf '  ours / unzip   %s   (target <= 0.30)\n' "$(awk -v a="$ours" -v b="$unz" 'BEGIN { printf "%.2f", a / b }')"
printf '  ours / bsdtar  %s   (target <= 0.60)\n' "$(awk -v a="$ours" -v b="$tar" 'BEGIN { printf "%.2f", a / b }')"
printf '  our peak RSS   %s MiB (target <= 64 MB)\n' "$rss"

rm -rf "$trash" "$runs"
exit 0
