#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#
# In CI (CI=true) the whole suite runs twice: in the normal build (build/) and in the
# ThreadSanitizer build (build-tsan/), where any race report fails the run. Elsewhere only
# the normal build runs, unless ORVANTIS_SANITIZER names one sanitizer build to run
# instead: tsan (build-tsan/) or asan (build-asan/, AddressSanitizer + UBSan).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh"

# A report stops the process at once with a failing status, so the test that made it
# fails; a caller's own options come last and win. The installer ends with _exit while its
# detached tasks may still be running or just starting (a task that posts an event starts
# another and detaches it): a task that finished before its creator detached it is no
# race, but ThreadSanitizer would report it as a leaked thread.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 report_thread_leaks=0 ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"

# Builds one kind (normal, tsan or asan) and runs the suite in it.
run_suite() {
    local kind=$1 dir
    local -a extra=()
    case $kind in
      tsan) dir=$here/build-tsan; extra=(-DORVANTIS_TSAN=ON) ;;
      asan) dir=$here/build-asan; extra=(-DORVANTIS_ASAN=ON) ;;
      normal) dir=${BUILD_DIR:-$here/build} ;;
      *) echo "unknown ORVANTIS_SANITIZER: $kind (tsan or asan)" >&2; return 2 ;;
    esac
    echo "=== $kind build and tests in $dir ==="
    # Called in a condition, where set -e does not act: each step checks its status.
    BUILD_DIR=$dir bash "$here/scripts/build.sh" "${extra[@]}" || return 1
    (cd "$dir" && BUILD_DIR=$dir ctest --output-on-failure -j2) || return 1
}

kinds=()
if [[ -n ${ORVANTIS_SANITIZER:-} ]]; then
    kinds=("$ORVANTIS_SANITIZER")
elif [[ ${CI:-} == true ]]; then
    kinds=(normal tsan)
else
    kinds=(normal)
fi

failed=()
for kind in "${kinds[@]}"; do
    run_suite "$kind" || failed+=("$kind")
done
if ((${#failed[@]})); then
    echo "FAILED: ${failed[*]}" >&2
    exit 1
fi
echo "All tests passed: ${kinds[*]}"
