#!/usr/bin/env bash
# Packing benchmark on the reference product (9,858 entries, 385 MB, made by the shared
# generator): orvantis-pack (listing, parallel deflate, writing the package, reading its
# archive back for the checks) against `zip -qr` and `7z a -tzip -mmt=on -mx=5` on the same
# folder, alternating, RUNS rounds; prints the medians of wall and CPU time, the archive sizes
# and our ratios, and the cores it ran on. Every archive of ours must unzip (`unzip -tq`) to
# the product folder.
#
# Usage: bench/pack-bench.sh
# Environment: BUILD_DIR (default: build), BENCH_DIR (product and scratch, default:
# /tmp/orvantis-pack-bench, outside the repository), RUNS (default 3).
# Not part of ctest: it prints figures and exits 0 unless an archive is wrong.
set -euo pipefail

SOURCE_ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${BUILD_DIR:-$SOURCE_ROOT/build}" && pwd)
BENCH_DIR=${BENCH_DIR:-${TMPDIR:-/tmp}/orvantis-pack-bench}
RUNS=${RUNS:-3}
GENERATORS=${GENERATORS:-$SOURCE_ROOT/../shared/bench}
IMAGE_SIZE=3777969
pack=$BUILD_DIR/orvantis-pack

# The tools the benchmark runs, and the Debian packages that bring them.
source "$SOURCE_ROOT/bench/need-tools.sh"
need_tools pack-bench zip=zip unzip=unzip 7z=p7zip-full python3=python3 /usr/bin/time=time || exit 1
[[ -x $pack ]] || cmake --build "$BUILD_DIR" --target orvantis-pack >/dev/null
mkdir -p "$BENCH_DIR"
BENCH_DIR=$(cd "$BENCH_DIR" && pwd)
umask 022

# The product folder beside the extraction benchmark's payload (the generator is
# deterministic: the payload it writes again is the same archive).
product=$BENCH_DIR/reference/product
if [[ ! -d $product ]]; then
    echo "building the reference product (once) ..."
    mkdir -p "$BENCH_DIR/reference"
    python3 "$GENERATORS/make-payload.py" --outdir "$BENCH_DIR/reference" >/dev/null
fi
head -c "$IMAGE_SIZE" /dev/zero >"$BENCH_DIR/image"

# The machines hand freed memory back to their host, and memory the host took back is several
# times slower to touch again: touch 1 GiB of fresh memory before each run.
# In a tmpfs where there is one, so that no disk is kept busy discarding the file's blocks.
touch_dir=$BENCH_DIR
[[ -d /dev/shm && -w /dev/shm ]] && touch_dir=/dev/shm
touch_memory() {
    dd if=/dev/zero of="$touch_dir/orvantis-memory-touch" bs=1M count=1024 status=none
    rm -f "$touch_dir/orvantis-memory-touch"
}

scratch=$BENCH_DIR/runs
rm -rf "$scratch" && mkdir -p "$scratch/trash"
# The product is read once before the runs, so every run finds it in the page cache.
tar -cf - -C "$product" . >/dev/null

# run NAME OUTPUT CMD...: runs CMD from inside the product folder (as zip and 7z want it);
# appends "wall cpu" to $scratch/NAME and the archive's size to $scratch/NAME.size. The
# previous run's output is moved aside, never removed before a run.
run() {
    local name=$1 output=$2
    shift 2
    [[ ! -e $output ]] || mv "$output" "$scratch/trash/$name.$RANDOM$RANDOM"
    sync
    touch_memory
    (cd "$product" && /usr/bin/time -f '%e %U %S' -o "$scratch/$name.time" "$@" >/dev/null)
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$scratch/$name.time" >>"$scratch/$name"
    stat -c %s "$output" >"$scratch/$name.size"
}

# check_ours: the package's archive unzips to the product folder.
check_ours() {
    local package=$scratch/ours.package size
    size=$(stat -c %s "$package")
    tail -c +$((IMAGE_SIZE + 1)) "$package" | head -c $((size - IMAGE_SIZE - 14)) >"$scratch/ours.zip"
    unzip -tq "$scratch/ours.zip" >/dev/null || { echo "pack-bench: unzip -t fails on our archive" >&2; exit 1; }
    rm -rf "$scratch/unpacked" && mkdir "$scratch/unpacked"
    (cd "$scratch/unpacked" && unzip -q "$scratch/ours.zip")
    diff -r "$product" "$scratch/unpacked" >/dev/null ||
        { echo "pack-bench: our archive unzips to another tree" >&2; exit 1; }
    stat -c %s "$scratch/ours.zip" >"$scratch/ours.size"
    mv "$scratch/unpacked" "$scratch/trash/unpacked.$RANDOM$RANDOM"
}

median() {  # column N of a file -> median
    cut -d' ' -f"$2" "$1" | sort -n |
        awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f", m }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= RUNS; r++)); do
    # Alternating, each tool in another position from round to round.
    order=(ours zip 7z)
    ((r % 3 == 2)) && order=(zip 7z ours)
    ((r % 3 == 0)) && order=(7z ours zip)
    for name in "${order[@]}"; do
        case $name in
            ours) run ours "$scratch/ours.package" "$pack" "$BENCH_DIR/image" . "$scratch/ours.package"
                  check_ours ;;
            zip) run zip "$scratch/zip.zip" zip -qr "$scratch/zip.zip" . ;;
            7z) run 7z "$scratch/7z.zip" 7z a -tzip -mmt=on -mx=5 "$scratch/7z.zip" . ;;
        esac
    done
    printf 'round %d: wall ours %s s, zip %s s, 7z %s s\n' "$r" "$(tail -1 "$scratch/ours" | cut -d' ' -f1)" \
        "$(tail -1 "$scratch/zip" | cut -d' ' -f1)" "$(tail -1 "$scratch/7z" | cut -d' ' -f1)"
done

printf '\nreference product: %s entries, %s bytes; medians of %d alternating runs on %d cores\n' \
    "$(find "$product" -mindepth 1 | wc -l)" "$(find "$product" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')" \
    "$RUNS" "$(nproc)"
printf '  %-36s %8s %8s %14s\n' "" "wall s" "CPU s" "archive bytes"
for name in ours zip 7z; do
    case $name in
        ours) label="orvantis-pack (whole package)" ;;
        zip) label="zip -qr" ;;
        7z) label="7z a -tzip -mmt=on -mx=5" ;;
    esac
    printf '  %-36s %8s %8s %14s\n' "$label" "$(median "$scratch/$name" 1)" "$(median "$scratch/$name" 2)" \
        "$(cat "$scratch/$name.size")"
done
w_ours=$(median "$scratch/ours" 1)
printf '  ours / zip  %s (target 0.10)   ours / 7z  %s (target 0.50)   archive ours / zip  %s (target 1.000 at most)\n' \
    "$(ratio "$w_ours" "$(median "$scratch/zip" 1)")" "$(ratio "$w_ours" "$(median "$scratch/7z" 1)")" \
    "$(ratio "$(cat "$scratch/ours.size")" "$(cat "$scratch/zip.size")")"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$scratch"
exit 0
