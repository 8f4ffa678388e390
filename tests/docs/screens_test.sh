#!/usr/bin/env bash
# The pictures in docs/installing.md are what the installer draws now: scripts/doc-screens.sh
# draws them with the real binary in tmux inside a sandbox, and every picture of the page
# must equal its capture (the log beside a dialog aside). Needs root, tmux and unshare.
set -uo pipefail
out=$(mktemp -d /tmp/doc-screens.XXXXXX)
trap 'rm -rf "$out"' EXIT
bash "$SOURCE_DIR/scripts/doc-screens.sh" "$out"
status=$?
((status == 0)) || exit "$status"
python3 "$SOURCE_DIR/tests/docs/check_pages.py" "$SOURCE_DIR" "$BUILD_DIR" --screens "$out" \
    "$SOURCE_DIR/docs/installing.md" "$SOURCE_DIR/README.md"
