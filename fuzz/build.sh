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
# The sources come from the build system (fuzz/sources.cmake): every unit of installer_run
# and of the libraries it links. They go into one archive, so the linker takes only the
# units the target needs.
cmake -S "$here" -B "$out/cmake" -DORVANTIS_TESTS=OFF >/dev/null
mapfile -t sources < <(grep -v "^$" "$out/cmake/fuzz_sources.txt")
mapfile -t definitions < <(grep -v "^$" "$out/cmake/fuzz_definitions.txt" || true)
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined
    -fno-sanitize-recover=undefined -I"$here")
rm -rf "$out/obj" "$out/libpackage_code.a"
mkdir -p "$out/obj"
for source in "${sources[@]}"; do
    object=${source#"$here"/}
    printf '%s\0-o\0%s\0' "$source" "$out/obj/${object//\//_}.o"
done | xargs -0 -n3 -P "${FUZZ_JOBS:-2}" clang++-14 "${flags[@]}" -fsanitize=fuzzer-no-link \
    "${definitions[@]}" -c
ar rcs "$out/libpackage_code.a" "$out"/obj/*.o
clang++-14 "${flags[@]}" -fsanitize=fuzzer "${definitions[@]}" \
    "$here/fuzz/package_fuzz.cpp" "$out/libpackage_code.a" \
    -lz -ldeflate -lpthread -o "$out/package_fuzz"
echo "$out/package_fuzz"
