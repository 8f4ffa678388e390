#!/usr/bin/env bash
# Extraction benchmark on three package shapes made by the shared generators: the reference
# product (9,858 entries), one 1 GiB entry, and 110,507 small entries (ZIP64). For each shape
# it runs the installer's own copy + extraction (build/orvantis-extract-bench: GetSourceFile
# and Unzip with their defaults, every CRC checked) against `unzip -q`, `bsdtar -xf` and
# `7z x` on the same archive and disk, and on the reference product also against
# `tar -I 'zstd -T0' -xf` of the same tree as .tar.zst (zstd -19), alternating, RUNS rounds;
# prints the medians of wall and CPU time, the threads used, the peak RSS and our ratios.
# Then it sweeps our worker count (1, 2, 4, 8 and all of the processors this process may
# use). Every run's tree is checked against unzip's and bsdtar's (names, types, sizes, modes,
# contents; 7z's by contents, as it does not keep the modes). At the end it runs the packing
# benchmark (bench/pack-bench.sh) unless NO_PACK=1.
#
# Usage: bench/extract-bench.sh [--huge] [SHAPE...]   SHAPE: reference one-big many-small
#   --huge also packs (with orvantis-pack, ZIP64) and extracts a product holding one entry
#   larger than 4 GiB (about 5 GB of disk and a few minutes; not part of CI).
#   Run it under taskset to measure on fewer processors: every tool then gets the same ones.
# Environment: BUILD_DIR (default: build), BENCH_DIR (payloads and scratch, default:
# /tmp/orvantis-extract-bench, outside the repository), RUNS (default 3), SWEEP_RUNS (rounds
# of the worker sweep, default 1; 0 leaves it out), NO_PACK, FRESH_FS (default
# auto: as root, each shape's runs go to a new ext4 file system; 0: into BENCH_DIR itself).
# Not part of ctest: it prints figures and exits 0 unless a tree differs.
set -euo pipefail

SOURCE_ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${BUILD_DIR:-$SOURCE_ROOT/build}" && pwd)
BENCH_DIR=${BENCH_DIR:-${TMPDIR:-/tmp}/orvantis-extract-bench}
RUNS=${RUNS:-3}
SWEEP_RUNS=${SWEEP_RUNS:-1}
FRESH_FS=${FRESH_FS:-auto}
GENERATORS=${GENERATORS:-$SOURCE_ROOT/../shared/bench}
IMAGE_SIZE=3777969
tool=$BUILD_DIR/orvantis-extract-bench
pack=$BUILD_DIR/orvantis-pack

huge=false
shapes=()
for arg in "$@"; do
    case $arg in
        --huge) huge=true ;;
        reference | one-big | many-small) shapes+=("$arg") ;;
        *) echo "usage: $0 [--huge] [reference|one-big|many-small ...]" >&2; exit 2 ;;
    esac
done
((${#shapes[@]})) || shapes=(reference one-big many-small)

# The tools the benchmark runs, and the Debian packages that bring them; mkfs.ext4 and
# losetup only serve the new file systems (see fresh_fs_usable).
source "$SOURCE_ROOT/bench/need-tools.sh"
need_tools extract-bench unzip=unzip bsdtar=libarchive-tools python3=python3 zip=zip \
    strace=strace /usr/bin/time=time '?mkfs.ext4=e2fsprogs' '?losetup=mount' \
    findmnt=util-linux 7z=p7zip-full zstd=zstd tar=tar || exit 1
[[ -x $tool && -x $pack ]] || cmake --build "$BUILD_DIR" --target orvantis-extract-bench orvantis-pack >/dev/null
mkdir -p "$BENCH_DIR"
BENCH_DIR=$(cd "$BENCH_DIR" && pwd)
umask 022

# The machines hand freed memory back to their host, and memory the host took back is several
# times slower to touch again. Before each run, touch as much fresh memory as the run fills
# with page cache (the package and the unpacked tree, set per shape), and at least 1 GiB, so
# that no tool's run depends on how much of its memory the host took back.
# The memory is touched in a tmpfs where there is one: a file written to the disk and
# removed would keep the disk busy discarding its blocks during the run that follows, and
# the run would wait for the file system's own metadata behind those discards.
touch_mb=1024
touch_dir=$BENCH_DIR
[[ -d /dev/shm && -w /dev/shm ]] && touch_dir=/dev/shm
touch_memory() {
    dd if=/dev/zero of="$touch_dir/orvantis-memory-touch" bs=1M count="$touch_mb" status=none
    rm -f "$touch_dir/orvantis-memory-touch"
}

# drop_cached TREE...: the kernel drops the (written back) cached pages of the files under the
# trees. Kept trees otherwise fill the memory: fifteen one-big trees alone take 15 GiB of page
# cache, and the later runs would then all wait for the kernel to reclaim memory. Each tree is
# dropped once it has been checked (see check).
drop_cached() {
    sync
    python3 - "$@" <<'PY'
import os, sys
for top in sys.argv[1:]:
    for folder, _, files in os.walk(top):
        for name in files:
            try:
                fd = os.open(os.path.join(folder, name), os.O_RDONLY | os.O_NOFOLLOW)
            except OSError:
                continue
            try:
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(fd)
PY
}

# forget_unused_inodes: the kernel forgets the inodes and directory entries no file holds
# open, then the package, the archive and the tools are read back into memory. Every kept tree
# has had its cached pages dropped by then (see check), so its inodes go too. Without this, a
# run would pay for every tree kept before it: the kernel's tables of cached inodes grow with
# each tree, and creating a file gets slower for every tool (on many-small, ours took 2.0 to
# 2.6 s instead of 1.5 to 1.7 s among about twenty kept trees). The block device's cache
# (inode tables, bitmaps, folders on disk) stays: dropping it made the next runs read the
# file system's own metadata back from the disk.
forget_unused_inodes() {
    if [[ -w /proc/sys/vm/drop_caches ]]; then
        echo 2 >/proc/sys/vm/drop_caches
    fi
    local -a tools=("$(command -v unzip)" "$(command -v bsdtar)" "$(command -v 7z)"
        "$(command -v zstd)" "$(command -v tar)") files
    # package, payload and tarball are those of the shape being run (set in bench_shape).
    files=("$tool" "${tools[@]}" "$package" "$payload" ${tarball:+"$tarball"})
    mapfile -t -O "${#files[@]}" files < <(ldd "${tools[@]}" 2>/dev/null | awk '$3 ~ /^\// { print $3 }')
    cat "${files[@]}" >/dev/null
}

# A new file system for each shape's runs, so that every run meets the same file system
# whatever ran on the disk before. On a file system that has long been in use, files are
# created among the inodes of files long gone, and their inode tables have to be read back
# from the disk while files are created (on this kind of VM the kernel also evicts cold
# metadata from memory); how often depends on the disk's history, so figures measured there
# move from day to day. The file system is ext4 in an image file on BENCH_DIR's disk, on a
# loop device that writes to the image directly (no second copy in the page cache); it is
# made with room for all of the shape's kept trees and removed at the end. Needs root,
# mkfs.ext4 and losetup; otherwise, with FRESH_FS=0, or when BENCH_DIR is a tmpfs (the image
# would fill memory), the runs go to BENCH_DIR's own file system.
fresh_fs_usable() {
    [[ $FRESH_FS != 0 && $(id -u) == 0 ]] && command -v mkfs.ext4 >/dev/null &&
        command -v losetup >/dev/null && [[ $(stat -f -c %T "$BENCH_DIR") != tmpfs ]]
}

# fresh_fs SHAPE: makes and mounts the shape's file system at $fresh_mount; fails, leaving
# nothing behind, when it cannot (no loop device in a container, for one).
fresh_fs() {
    local shape=$1 dir=$BENCH_DIR/$1 entries unpacked trees size_mb inodes device
    entries=$(unzip -Z1 "$dir/payload.zip" | wc -l)
    unpacked=$(unzip -Zt "$dir/payload.zip" | awk '{ print $3 }')
    [[ $entries =~ ^[0-9]+$ && $unpacked =~ ^[0-9]+$ ]] || return 1
    # Every run's tree (five tools, the sweep's five worker counts), the two reference trees,
    # the probes and the flush; each file takes at least a 4 KiB block. Room for the copy of
    # the archive and some slack on top.
    trees=$((5 * RUNS + 5 * SWEEP_RUNS + 8))
    size_mb=$(((trees * (unpacked + entries * 4096) * 5 / 4 + $(stat -c %s "$dir/package")) / 1048576 + 1024))
    inodes=$((trees * (entries + 16) + 10000))
    rm -f "$dir/fs.img" || return 1
    # A journal of 1 GiB, what mkfs gives a disk of 128 GB or more: with the 64 MiB it gives an
    # image of this size, a many-small run of ours waited for the journal to be written back
    # and took 1.59 to 1.64 s instead of 1.37 to 1.42 s.
    if ! truncate -s "${size_mb}M" "$dir/fs.img" ||
        ! mkfs.ext4 -q -F -N "$inodes" -J size=1024 -E nodiscard "$dir/fs.img" ||
        ! device=$(losetup --direct-io=on --show -f "$dir/fs.img" 2>/dev/null ||
            losetup --show -f "$dir/fs.img"); then
        rm -f "$dir/fs.img"
        return 1
    fi
    # noinit_itable: no background thread zeroing the inode tables during the runs.
    if ! mkdir -p "$dir/fs" || ! mount -o noinit_itable "$device" "$dir/fs"; then
        losetup -d "$device"
        rm -f "$dir/fs.img"
        rmdir "$dir/fs" 2>/dev/null
        return 1
    fi
    mounted+=("$dir")
    fresh_mount=$dir/fs
}

# Unmounts the shapes' file systems and removes their images, also when a check fails.
remove_fresh_fs() {
    local dir device
    for dir in "${mounted[@]}"; do
        device=$(findmnt -n -o SOURCE "$dir/fs" || true)
        umount "$dir/fs" || umount -l "$dir/fs" || true
        [[ -z $device ]] || losetup -d "$device" 2>/dev/null || true
        rm -f "$dir/fs.img"
        rmdir "$dir/fs" 2>/dev/null || true
    done
    mounted=()
}
mounted=()
trap remove_fresh_fs EXIT

# make_payload SHAPE: DIR/payload.zip and DIR/package (image + archive + trailer), once.
make_payload() {
    local shape=$1 dir=$BENCH_DIR/$1
    if [[ ! -f $dir/payload.zip ]]; then
        echo "building the $shape payload (once) ..."
        rm -rf "$dir" && mkdir -p "$dir"
        if [[ $shape == reference ]]; then
            python3 "$GENERATORS/make-payload.py" --outdir "$dir" >/dev/null
        else
            python3 "$GENERATORS/make-shapes.py" --shape "$shape" --outdir "$dir" >/dev/null
        fi
    fi
    # The same tree as .tar.zst, for the reference product: what a multithreaded tar
    # extraction of the best-compressed tarball costs.
    if [[ $shape == reference && ! -f $dir/product.tar.zst ]]; then
        [[ -d $dir/product ]] || { rm -f "$dir/payload.zip"; make_payload "$shape"; return; }
        echo "building the $shape .tar.zst (once, zstd -19) ..."
        tar -C "$dir/product" -cf - . | zstd -q -19 -T0 -o "$dir/product.tar.zst.part"
        mv "$dir/product.tar.zst.part" "$dir/product.tar.zst"
    fi
    # The reference product folder stays for the packing benchmark.
    [[ $shape == reference ]] || rm -rf "$dir/product"
    if [[ ! -f $dir/package || $dir/package -ot $dir/payload.zip ]]; then
        { head -c "$IMAGE_SIZE" /dev/zero; cat "$dir/payload.zip"; printf '%013d\n' "$IMAGE_SIZE"; } >"$dir/package"
    fi
}

# manifest TREE: one line per entry: path, type, mode, size.
manifest() { (cd "$1" && find . -mindepth 1 -printf '%P\t%y\t%m\t%s\n' | LC_ALL=C sort); }

# threads CMD...: the threads the command uses: 1 + the threads it starts over the run (ours
# starts a writer thread per streamed entry, so fewer run at once), untimed.
threads() {
    strace -f -qq -e trace=clone,clone3 -o "$scratch/strace" "$@" >/dev/null 2>&1 || true
    echo $((1 + $(grep -c 'CLONE_THREAD' "$scratch/strace" || true)))
}

# run NAME CMD...: runs the command in an empty folder; appends "wall cpu rss_kb" to
# $scratch/NAME. The previous output was checked and moved aside before; no output is
# removed before the last shape is done (see the end of this script).
run() {
    local name=$1
    shift
    mkdir "$scratch/$name.out"
    # The file system finishes the previous run's writes first, so that no run pays for the
    # one before it.
    sync
    forget_unused_inodes
    touch_memory
    # Wall time from bash's own clock, read in the run's folder just around time(1) (which
    # gives hundredths, too coarse for runs of 0.1 s): a `date` process at each end and the
    # subshell's fork, timed as well before, added about 2 ms to every run.
    local us
    us=$(
        cd "$scratch/$name.out" || exit 1
        started=${EPOCHREALTIME/[.,]/}
        /usr/bin/time -f '%e %U %S %M' -o "$scratch/$name.time" "$@" >/dev/null
        echo $((${EPOCHREALTIME/[.,]/} - started))
    )
    awk -v us="$us" '{ printf "%.3f %.2f %s\n", us / 1e6, $2 + $3, $4 }' \
        "$scratch/$name.time" >>"$scratch/$name"
}

# check NAME TREE [contents]: the tree must match unzip's and bsdtar's reference trees; with
# "contents", only its names and contents are compared (7z does not keep the modes).
check() {
    local name=$1 tree=$2 what=${3:-all}
    for ref in unzip bsdtar; do
        [[ $what == all ]] || break
        if ! cmp -s <(manifest "$tree") "$scratch/$ref.manifest"; then
            echo "extract-bench: $shape: $name's tree differs from $ref's (names, types, modes or sizes):" >&2
            diff <(manifest "$tree") "$scratch/$ref.manifest" | head -5 >&2
            exit 1
        fi
    done
    diff -r "$tree" "$scratch/reference-tree" >/dev/null ||
        { echo "extract-bench: $shape: $name's tree differs in content" >&2; exit 1; }
    mkdir -p "$scratch/trash"
    local kept=$scratch/trash/$name.$RANDOM$RANDOM
    mv "$scratch/$name.out" "$kept"
    drop_cached "$kept" "$scratch/reference-tree"
}

median() {  # column N of a file -> median
    cut -d' ' -f"$2" "$1" | sort -n |
        awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f", m }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# run_tool NAME: one timed run of the named tool on the shape's package, and its check.
run_tool() {
    case $1 in
        ours) run ours "$tool" "$package"
              [[ ! -e $scratch/ours.out/OrvantisTemp.zip ]] ||
                  { echo "extract-bench: temporary archive left" >&2; exit 1; }
              check ours "$scratch/ours.out/OrvantisTemp" ;;
        ours-[0-9]*)
              run "$1" "$tool" --workers "${1#ours-}" "$package"
              check "$1" "$scratch/$1.out/OrvantisTemp" ;;
        unzip) run unzip unzip -q "$payload" && check unzip "$scratch/unzip.out" ;;
        bsdtar) run bsdtar bsdtar -xf "$payload" && check bsdtar "$scratch/bsdtar.out" ;;
        7z) run 7z 7z x -y -bd -bso0 "$payload" && check 7z "$scratch/7z.out" contents ;;
        tar-zstd) run tar-zstd tar -I 'zstd -T0' -xf "$tarball" &&
                      check tar-zstd "$scratch/tar-zstd.out" ;;
    esac
}

# row NAME LABEL THREADS: the medians of one tool's runs.
row() {
    printf '  %-34s %8s %8s %8s %7s MB\n' "$2" "$(median "$scratch/$1" 1)" \
        "$(median "$scratch/$1" 2)" "$3" \
        "$(sort -n -k3 "$scratch/$1" | tail -1 | awk '{ printf "%.1f", $3 / 1024 }')"
}

bench_shape() {
    shape=$1
    local -A target
    case $shape in
        reference) target=([unzip]=0.04 [bsdtar]=- [tar-zstd]=0.15) rss_target=64 ;;
        one-big) target=([unzip]=- [bsdtar]=0.25) rss_target=64 ;;
        many-small) target=([unzip]=- [bsdtar]=0.15) rss_target=64 ;;
    esac
    make_payload "$shape"
    payload=$BENCH_DIR/$shape/payload.zip package=$BENCH_DIR/$shape/package tarball=
    [[ $shape != reference ]] || tarball=$BENCH_DIR/$shape/product.tar.zst
    if fresh_fs_usable && fresh_fs "$shape"; then
        scratch=$fresh_mount/runs
        filesystem="a new ext4 file system (loop device on $(findmnt -n -o SOURCE -T "$BENCH_DIR"))"
    else
        scratch=$BENCH_DIR/$shape/runs
        filesystem="$(findmnt -n -o SOURCE,FSTYPE -T "$BENCH_DIR" | tr -s ' ' ' ') (BENCH_DIR's own)"
    fi
    rm -rf "$scratch" && mkdir -p "$scratch"

    # Reference trees: unzip's and bsdtar's must agree with each other first.
    mkdir "$scratch/unzip.out" "$scratch/bsdtar.out"
    (cd "$scratch/unzip.out" && unzip -q "$payload")
    (cd "$scratch/bsdtar.out" && bsdtar -xf "$payload")
    manifest "$scratch/unzip.out" >"$scratch/unzip.manifest"
    manifest "$scratch/bsdtar.out" >"$scratch/bsdtar.manifest"
    cmp -s "$scratch/unzip.manifest" "$scratch/bsdtar.manifest" &&
        diff -r "$scratch/unzip.out" "$scratch/bsdtar.out" >/dev/null ||
        { echo "extract-bench: $shape: unzip and bsdtar disagree" >&2; exit 1; }
    mv "$scratch/unzip.out" "$scratch/reference-tree"
    mkdir -p "$scratch/trash"
    mv "$scratch/bsdtar.out" "$scratch/trash/bsdtar.reference"
    touch_mb=$((($(stat -L -c %s "$package") + $(du -sb "$scratch/reference-tree" | cut -f1)) / 1048576 + 256))
    ((touch_mb >= 1024)) || touch_mb=1024

    local -a tools=(ours unzip bsdtar 7z)
    [[ -z $tarball ]] || tools+=(tar-zstd)
    local -A threads_of
    mkdir "$scratch/trash/probe"
    threads_of[ours]=$(cd "$scratch/trash/probe" && threads "$tool" "$package")
    threads_of[unzip]=1 threads_of[bsdtar]=1
    threads_of[7z]=$(cd "$scratch/trash/probe" && threads 7z x -y -bd -bso0 -o7z "$payload")
    [[ -z $tarball ]] ||
        threads_of[tar-zstd]=$(cd "$scratch/trash/probe" && threads tar -I 'zstd -T0' -xf "$tarball")
    drop_cached "$scratch/trash" "$scratch/reference-tree"

    for ((r = 1; r <= RUNS; r++)); do
        # Alternating, and each tool in each position over the rounds.
        local order=("${tools[@]:r % ${#tools[@]}}" "${tools[@]:0:r % ${#tools[@]}}")
        local line="$shape round $r:"
        for name in "${order[@]}"; do
            run_tool "$name"
            line+=" $name $(tail -1 "$scratch/$name" | cut -d' ' -f1) s,"
        done
        echo "${line%,}"
    done

    printf '\n%s: %s entries, archive %s bytes; medians of %d alternating runs on %s processors\n' \
        "$shape" "$(unzip -Z1 "$payload" | wc -l)" "$(stat -L -c %s "$payload")" "$RUNS" "$(nproc)"
    printf '  extracted into %s\n' "$filesystem"
    printf '  %-34s %8s %8s %8s %10s\n' "" "wall s" "CPU s" threads "peak RSS"
    row ours "ours (copy + extraction)" "${threads_of[ours]}"
    row unzip "unzip -q" 1
    row bsdtar "bsdtar -xf" 1
    row 7z "7z x" "${threads_of[7z]}"
    [[ -z $tarball ]] || row tar-zstd "tar -I 'zstd -T0' -xf (.tar.zst)" "${threads_of[tar-zstd]}"
    local w_ours summary="  ours /"
    w_ours=$(median "$scratch/ours" 1)
    for name in "${tools[@]:1}"; do
        summary+=" $name $(ratio "$w_ours" "$(median "$scratch/$name" 1)")"
        [[ ${target[$name]:--} == - ]] || summary+=" (target ${target[$name]})"
        summary+=","
    done
    echo "${summary%,}; peak RSS target $rss_target MB"

    # Our worker count, swept: the same extraction with 1, 2, 4, 8 and all processors' workers.
    local -a counts=(1 2 4 8) sweep=()
    (($(nproc) > 8)) && counts+=("$(nproc)")
    for w in "${counts[@]}"; do sweep+=("ours-$w"); done
    if ((SWEEP_RUNS > 0)); then
        for ((r = 1; r <= SWEEP_RUNS; r++)); do
            for name in "${sweep[@]}"; do run_tool "$name"; done
        done
        printf '  workers swept (medians of %d):' "$SWEEP_RUNS"
        for name in "${sweep[@]}"; do
            printf ' %s: %s s %s MB,' "${name#ours-}" "$(median "$scratch/$name" 1)" \
                "$(sort -n -k3 "$scratch/$name" | tail -1 | awk '{ printf "%.1f", $3 / 1024 }')"
        done
        echo
    else
        echo "  workers not swept (SWEEP_RUNS=0)"
    fi

    # The run flushes the unpacked tree to the disk before its move; the other tools leave
    # theirs in the page cache, so the flush is timed in one run of its own.
    mkdir "$scratch/trash/flush.ours"
    sync
    forget_unused_inodes
    local flushed
    flushed=$(cd "$scratch/trash/flush.ours" && /usr/bin/time -f 'wall %e' "$tool" --flush "$package" 2>&1 |
        awk '/^flush/ { f = $2 } /^wall/ { w = $2 } END { print w " s, of which the flush " f " s" }')
    printf '  ours + flush before the move (one run): %s\n' "$flushed"
    finished+=("$scratch")
}

bench_huge() {
    local dir=$BENCH_DIR/huge
    rm -rf "$dir" && mkdir -p "$dir/product"
    echo "packing a product with one 4.5 GB entry (ZIP64) ..."
    for t in VersionProbe SchemaUpdater EventJournal WatchOrvantis OrvantisMan; do
        printf '#!/bin/sh\nexit 0\n' >"$dir/product/$t" && chmod 755 "$dir/product/$t"
    done
    python3 - "$dir/product/huge.bin" <<'PY'
import sys
block = bytes((i * 7 + i // 251) & 0xff for i in range(1 << 20))
with open(sys.argv[1], "wb") as out:
    for i in range(4300):
        out.write(block[i % 97:] + block[:i % 97])
PY
    head -c "$IMAGE_SIZE" /dev/zero >"$dir/image"
    "$pack" "$dir/image" "$dir/product" "$dir/package"
    mkdir "$dir/out"
    touch_memory
    (cd "$dir/out" && /usr/bin/time -f '%e %U %S %M' -o "$dir/time" "$tool" "$dir/package" >/dev/null)
    cmp "$dir/product/huge.bin" "$dir/out/OrvantisTemp/huge.bin" ||
        { echo "extract-bench: the huge entry differs" >&2; exit 1; }
    awk '{ printf "\nhuge: one entry of 4.5 GB (ZIP64): %s s wall, %.2f s CPU, peak RSS %.1f MB\n", $1, $2 + $3, $4 / 1024 }' "$dir/time"
    rm -rf "$dir"
}

echo "machine: $(nproc) processors for this run ($(grep -c ^processor /proc/cpuinfo) in all), load average $(cut -d' ' -f1-3 /proc/loadavg)"
# The runs' outputs of every shape are removed at the very end. On these machines a tree
# removed just before a run slows that run down (the file system frees its inodes and blocks,
# and the virtual machine hands the freed memory back to its host), for tens of seconds
# after a large removal: a run of ours took 0.50 s instead of 0.38 s after the removal of
# one reference tree.
finished=()
for shape in "${shapes[@]}"; do bench_shape "$shape"; done
if $huge; then bench_huge; fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
remove_fresh_fs
rm -rf "${finished[@]}"
if [[ ${NO_PACK:-0} != 1 ]]; then
    echo
    BUILD_DIR=$BUILD_DIR RUNS=$RUNS bash "$SOURCE_ROOT/bench/pack-bench.sh"
fi
exit 0
