#!/usr/bin/env bash
# Every code block of the documentation is checked against the repository: files included
# in a page equal the files, transcripts are run and give the output the page shows, and
# every command a page names exists (tests/docs/check_pages.py says how blocks are marked).
set -euo pipefail
command -v zip >/dev/null || { echo "SKIP: zip is not installed"; exit 77; }
[[ -x $BUILD_DIR/orvantis-pack && -x $BUILD_DIR/orvantis-installer ]] ||
    { echo "FAIL: build orvantis-installer and orvantis-pack first"; exit 1; }
python3 "$SOURCE_DIR/tests/docs/check_pages.py" "$SOURCE_DIR" "$BUILD_DIR" \
    "$SOURCE_DIR"/docs/*.md "$SOURCE_DIR/README.md"
