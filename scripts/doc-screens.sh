#!/usr/bin/env bash
# Draws the installer screens that docs/installing.md and the README show, with the real
# binary at 80 x 24 in tmux, inside a throwaway sandbox (a private mount namespace with its
# own /etc and /usr/local; the host's are never touched):
#   main.txt      the main window as it opens
#   error.txt     the error box of a destination below a regular file
#   service.txt   the service question of a fresh install
#   complete.txt  the completion dialog
# Usage, as root, after a build:
#   bash scripts/doc-screens.sh [OUT_DIR]    draws them into OUT_DIR (build/doc-screens)
#   bash scripts/doc-screens.sh --update     draws them and writes them into the page
# The test docs.screens_test fails when the page and the installer disagree.
set -euo pipefail
if [[ ${1:-} == --update ]]; then
    here=$(cd "$(dirname "$0")/.." && pwd)
    out=${BUILD_DIR:-$here/build}/doc-screens
    bash "$0" "$out"
    python3 "$here/tests/docs/check_pages.py" "$here" "${BUILD_DIR:-$here/build}" \
        --screens "$out" --update "$here/docs/installing.md" "$here/README.md"
    echo "docs/installing.md and README.md updated"
    exit 0
fi
if [[ ${1:-} != inside ]]; then
    here=$(cd "$(dirname "$0")/.." && pwd)
    export SOURCE_DIR=${SOURCE_DIR:-$here}
    export BUILD_DIR=${BUILD_DIR:-$here/build}
    DOC_SCREENS_OUT=$(realpath -m "${1:-$BUILD_DIR/doc-screens}")
    export DOC_SCREENS_OUT
    mkdir -p "$DOC_SCREENS_OUT"
    set --
fi
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"

out=$DOC_SCREENS_OUT
# save NAME: the pane as it stands once two captures in a row agree.
save() {
    local before now
    now=$(screen)
    for _ in $(seq 1 100); do
        sleep 0.2
        before=$now
        now=$(screen)
        [[ $now != "$before" ]] || break
    done
    printf '%s\n' "$now" >"$out/$1.txt"
}

mkdir -p /usr/local/setup
package=/usr/local/setup/orvantis-installer
make_package "$product" $package

# ---- The main window, then an error: a destination below a regular file ----------------
echo "not a folder" >/usr/local/afile
start_installer errors /usr/local/setup $package
wait_for "OK and Cancel to be drawn up" main_buttons_up
save main
keys Tab C-r
keys -l /usr/local/afile/Orvantis
keys Tab Tab
main_enter
wait_screen " Error "
wait_screen "[ERROR]"
save error
keys Enter
wait_gone " Error "
keys C-q C-q
wait_ended 0

# ---- A fresh install: the service question and the completion dialog -------------------
start_installer fresh /usr/local/setup $package
press_ok
wait_screen "Run as Linux service to start ?"
save service
keys Tab Enter
wait_screen "[X] Run Orvantis Management"
save complete
keys Tab Space
wait_screen "[ ] Run Orvantis Management"
keys Tab Enter
wait_ended 0

((failures == 0)) || finish
echo "pictures in $out"
