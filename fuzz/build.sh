#!/usr/bin/env bash
# Builds the package reader's fuzz target with clang (libFuzzer, ASan, UBSan), outside the
# CMake build, into $FUZZ_BUILD_DIR (default: build-fuzz beside the sources).
# Run with absolute paths (the target works in a sandbox folder of its own); new units go
# into the first folder, so keep fuzz/corpus second:
#   mkdir -p /tmp/units && build-fuzz/package_fuzz -max_total_time=600 -max_len=8192 \
#       /tmp/units "$PWD/fuzz/corpus"
# The target makes every mount read-only but its sandbox, the first corpus folder and the
# artifact folder, in a mount namespace of its own: it needs root or user namespaces. Other
# folders it may write (-jobs logs, -merge control files in $TMPDIR) go in
# PACKAGE_FUZZ_WRITABLE, colon-separated. The normal build replays fuzz/corpus through the
# same target as the CTest test fuzz.package_corpus (fuzz/replay_main.cpp).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$here/build-fuzz}
mkdir -p "$out"
sources=(
    "$here/fuzz/package_fuzz.cpp"
    "$here/installer/package_source.cpp"
    "$here/installer/package_unzip.cpp"
    "$here/installer/zip_reader.cpp"
    "$here/installer/entry_data.cpp"
    "$here/installer/deflate_stream.cpp"
    "$here/installer/leftover_check.cpp"
    "$here/installer/extract_pipeline.cpp"
    "$here/installer/extract_tree.cpp"
    "$here/installer/file_io.cpp"
    "$here/installer/fs_error.cpp"
    "$here/installer/folder_move.cpp"
    "$here/installer/path_util.cpp"
)
clang++-14 -std=c++20 -g -O1 -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$here" -I/usr/include/minizip \
    "${sources[@]}" -lminizip -lz -ldeflate -lpthread \
    -o "$out/package_fuzz"
echo "$out/package_fuzz"
