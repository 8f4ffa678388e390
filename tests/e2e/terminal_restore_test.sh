#!/usr/bin/env bash
# Every way out of the installer gives the terminal back exactly: a normal quit (also
# on a terminal type known only through its family), the signals SIGINT, SIGTERM, SIGHUP and SIGQUIT, a fatal error, an uncaught exception and a
# terminal that cannot be taken over. Each case runs the real binary as root in its own
# tmux pane (80 x 24) and compares `stty -a` before and after inside that pane; it also
# checks that the alternate screen was left (the text printed before is visible again),
# that mouse reporting and the keypad mode are off and that the cursor is shown.
#
# The fatal error and the uncaught exception are raised by the test-only image
# orvantis-installer-faults through its environment variable ORVANTIS_TEST_FAULT; the
# shipped image, started with that variable set, runs normally and quits cleanly.
set -euo pipefail

command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
[[ $(id -u) -eq 0 ]] || { echo "SKIP: the installer reaches its main loop only as root"; exit 77; }

bin="$BUILD_DIR/orvantis-installer"
faults_bin="$BUILD_DIR/orvantis-installer-faults"
for image in "$bin" "$faults_bin"; do
    [[ -x "$image" ]] || { echo "FAIL: $image is missing"; exit 1; }
done
# The image that start_case runs.
image=$bin

work=$(mktemp -d)
socket="orvantis-restore-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
}

# Polls until the command succeeds, for at most DEADLINE seconds (default 20: the window
# comes within a second or two, also under ThreadSanitizer on one core).
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + ${DEADLINE:-20}))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            fail "timed out waiting for $what"
            return 1
        fi
        sleep 0.1
    done
}

# alternate screen, mouse modes (any, standard, button, SGR, UTF-8), cursor shown,
# keypad modes (cursor keys, keypad).
pane_state() {
    tm display-message -p -t "$case_name" \
        '#{alternate_on} #{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}#{mouse_sgr_flag}#{mouse_utf8_flag} #{cursor_flag} #{keypad_cursor_flag}#{keypad_flag}'
}
in_alternate_screen() { [[ $(pane_state) == 1\ * ]]; }
pane_text() { tm capture-pane -p -J -t "$case_name"; }
pane_shows() { pane_text | grep -qF -- "$1"; }
file_exists() { [[ -e $1 ]]; }

# start_case NAME PREFIX...: runs PREFIX... installer in a fresh pane, between two
# `stty -a` and two marker lines.
start_case() {
    case_name=$1
    shift
    dir="$work/$case_name"
    mkdir -p "$dir"
    {
        echo 'ulimit -c 0'
        echo "cd '$dir'"
        echo "echo 'BEFORE-$case_name'"
        echo 'stty -a >stty.before'
        printf '%q ' "$@" bash -c 'echo $$ >pid; exec "$0"' "$image"
        echo
        echo 'echo $? >rc.tmp; mv rc.tmp rc'
        echo 'stty -a >stty.after'
        echo "echo 'AFTER-$case_name'"
        echo 'touch done'
        echo 'exec sleep 3600'
    } >"$dir/drive.sh"
    tm new-session -d -s "$case_name" -x 80 -y 24 "bash --norc --noprofile '$dir/drive.sh'"
}

wait_until_taken() {
    wait_for "the pid file" file_exists "$dir/pid" &&
        wait_for "the alternate screen" in_alternate_screen
}

# finish_case RC [TEXT]: waits for the end and checks the terminal and the screen.
finish_case() {
    local expected_rc=$1 expected_text=${2:-}
    # An ending takes a fraction of a second: a few seconds without one is a hang (the
    # fault cases start the installer here too, and fault half a second after its window).
    DEADLINE=5 wait_for "the installer to end" file_exists "$dir/done" || return 0
    local rc
    rc=$(cat "$dir/rc")
    [[ $rc == "$expected_rc" ]] || fail "exit status $rc, expected $expected_rc"
    diff -u "$dir/stty.before" "$dir/stty.after" >"$dir/stty.diff" ||
        fail "terminal modes changed: $(cat "$dir/stty.diff")"
    local state
    state=$(pane_state)
    [[ $state == "0 00000 1 00" ]] ||
        fail "pane state \"$state\" (alternate, mouse, cursor, keypad), expected \"0 00000 1 00\""
    pane_shows "BEFORE-$case_name" || fail "the text printed before is not visible again"
    pane_shows "AFTER-$case_name" || fail "the shell's output after the installer is missing"
    if [[ -n $expected_text ]]; then
        pane_shows "$expected_text" || fail "\"$expected_text\" is not on the screen"
    fi
    if ((failures)); then
        echo "--- screen of $case_name:"
        pane_text
    fi
    tm kill-session -t "$case_name" 2>/dev/null || true
}

# Each signal is sent to the installer alone, once it has taken the terminal.
for sig in INT TERM HUP QUIT; do
    start_case "sig$sig" env
    if wait_until_taken; then
        kill -s "$sig" "$(cat "$dir/pid")"
        finish_case $((128 + $(kill -l "$sig")))
    fi
done

start_case quit env
if wait_until_taken; then
    tm send-keys -t "$case_name" C-q C-q
    finish_case 0
fi

# A terminal type that termbox does not know, of a family it has built in.
start_case fallback env TERM=tmux-unknown-256color
if wait_until_taken; then
    tm send-keys -t "$case_name" C-q C-q
    finish_case 0
fi

image=$faults_bin
start_case fatal env ORVANTIS_TEST_FAULT=fatal
finish_case 1 "Test fault: fatal error"

start_case throw env ORVANTIS_TEST_FAULT=throw
finish_case $((128 + $(kill -l ABRT))) "Test fault: uncaught exception"
image=$bin

# The shipped image reads no such variable: it keeps running well past the moment the
# test image faults (half a second after its main loop starts), then quits on Ctrl+Q Ctrl+Q.
still_running() { [[ ! -e $dir/done ]] && in_alternate_screen; }
for fault in fatal throw; do
    start_case "shipped-$fault" env ORVANTIS_TEST_FAULT=$fault
    if wait_until_taken; then
        for _ in $(seq 20); do
            sleep 0.1
            still_running || { fail "the shipped image ended or gave up the screen"; break; }
        done
        tm send-keys -t "$case_name" C-q C-q
        finish_case 0
    fi
done

start_case dumb env TERM=dumb
finish_case 1 'Cannot take over the terminal: TERM is "dumb", which cannot show a window; set TERM=xterm (or the name of your terminal) and start again'

start_case notty setsid -w
finish_case 1 "Cannot take over the terminal: no terminal"

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "terminal restore checks passed"
