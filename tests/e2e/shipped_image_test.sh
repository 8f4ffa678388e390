#!/usr/bin/env bash
# The shipped installer image carries no test hook: the fault hook's environment variable
# (ORVANTIS_TEST_FAULT) is named only in the test image orvantis-installer-faults, never in
# build/orvantis-installer.
set -euo pipefail

shipped="$BUILD_DIR/orvantis-installer"
faults="$BUILD_DIR/orvantis-installer-faults"
for image in "$shipped" "$faults"; do
    [[ -f $image ]] || { echo "FAIL: $image is missing"; exit 1; }
done

failures=0
# The search finds the name where it is: in the test image.
LC_ALL=C grep -qaF ORVANTIS_TEST_FAULT "$faults" ||
    { echo "FAIL: ORVANTIS_TEST_FAULT not found in $faults"; failures=$((failures + 1)); }
if LC_ALL=C grep -qaF ORVANTIS_TEST_FAULT "$shipped"; then
    echo "FAIL: the shipped image $shipped names ORVANTIS_TEST_FAULT"
    failures=$((failures + 1))
fi
((failures == 0)) || exit 1
echo "the shipped image has no test hook"
