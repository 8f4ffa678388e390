# Shared by the installer's end-to-end tests: a sandbox in a private mount namespace (the
# host's /etc and /usr/local are never touched), packages built with orvantis-pack, and the
# real installer package driven by keys in a tmux pane of 80 x 24.
#
# A test sources this file, then calls `enter_sandbox "$@"` first: outside the namespace
# it re-runs the test inside one and exits with its status; inside it binds a copy of
# /etc and an empty /usr/local and returns.

source "$SOURCE_DIR/tests/e2e/sandbox_daemons.sh"

installer_bin=$BUILD_DIR/orvantis-installer
pack_bin=$BUILD_DIR/orvantis-pack
product=$SOURCE_DIR/demo/product
failures=0

skip() { echo "SKIP: $*"; exit 77; }
fail() {
    echo "FAIL${case_name:+ [$case_name]}: $*"
    failures=$((failures + 1))
}
finish() {
    if ((failures)); then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

enter_sandbox() {
    if [[ ${1:-} == inside ]]; then
        work=$2
        mkdir -p "$work/etc" "$work/usr-local"
        cp -a /etc/. "$work/etc/" 2>/dev/null || true
        rm -f "$work/etc/init.d/Orvantisd" "$work"/etc/rc?.d/[SK]20Orvantisd
        mkdir -p "$work/etc/init.d" "$work"/etc/rc{0,1,2,3,4,5,6}.d
        mount --bind "$work/etc" /etc
        mount --bind "$work/usr-local" /usr/local
        if [[ ! /etc -ef $work/etc || ! /usr/local -ef $work/usr-local ]]; then
            echo "FAIL: the bind mounts did not take"
            exit 1
        fi
        socket="orvantis-e2e-$$"
        trap sandbox_cleanup EXIT
        return 0
    fi
    [[ $(id -u) -eq 0 ]] || skip "needs root for a private mount namespace"
    command -v tmux >/dev/null || skip "tmux is not installed"
    unshare --mount --propagation private true 2>/dev/null || skip "unshare -m is not permitted here"
    [[ -x $installer_bin && -x $pack_bin ]] || { echo "FAIL: build orvantis-installer and orvantis-pack first"; exit 1; }
    local host_before work status=0
    host_before=$(ls -la /etc/init.d /etc/rc?.d /usr/local 2>&1 | md5sum)
    work=$(mktemp -d /tmp/orvantis-e2e.XXXXXX)
    unshare --mount --propagation private bash "$0" inside "$work" || status=$?
    rm -rf "$work"
    if [[ $(ls -la /etc/init.d /etc/rc?.d /usr/local 2>&1 | md5sum) != "$host_before" ]]; then
        echo "FAIL: the host's /etc or /usr/local changed"
        exit 1
    fi
    exit "$status"
}

sandbox_cleanup() {
    tm kill-server 2>/dev/null || true
    stop_sandbox_daemons
    # Inner mounts go with the namespace.
}

tm() { tmux -L "$socket" -f /dev/null "$@"; }

# make_package PRODUCT_DIR OUT: the real installer with PRODUCT_DIR appended.
make_package() {
    rm -f "$2"
    "$pack_bin" "$installer_bin" "$1" "$2" >/dev/null
}

# launch_installer NAME WORKDIR PACKAGE [ENV_ARG...]: runs PACKAGE from WORKDIR in a fresh
# 80 x 24 pane, between two `stty -a`, through `env ENV_ARG...` (VAR=VALUE, -u VAR) when
# any are given; the exit status lands in $work/NAME/rc. Does not wait for the window (the
# installer may refuse to start).
launch_installer() {
    case_name=$1
    local dir=$2 package=$3
    shift 3
    pane=$case_name
    state=$work/$case_name
    mkdir -p "$state"
    {
        echo "cd '$dir'"
        echo "stty -a >'$state/stty.before'"
        if (($# > 0)); then
            printf '%q ' env "$@" "$package"
            echo
        else
            printf '%q\n' "$package"
        fi
        echo "echo \$? >'$state/rc.tmp'; mv '$state/rc.tmp' '$state/rc'"
        echo "stty -a >'$state/stty.tmp'; mv '$state/stty.tmp' '$state/stty.after'"
        echo "echo 'INSTALLER-ENDED'"
        echo 'exec sleep 3600'
    } >"$state/drive.sh"
    tm new-session -d -s "$pane" -x 80 -y 24 "bash --norc --noprofile '$state/drive.sh'"
}

# start_installer NAME WORKDIR PACKAGE [ENV_ARG...]: launch_installer, then waits for the
# installer's window.
start_installer() {
    launch_installer "$@"
    wait_screen "Destination Folder"
}

# shows_line TEXT: TEXT is a whole line of the pane, long lines joined again.
shows_line() { tm capture-pane -p -J -t "$pane" | grep -qxF -- "$1"; }

screen() { tm capture-pane -p -t "$pane"; }
keys() { tm send-keys -t "$pane" "$@"; }

# wait_for WHAT COMMAND...: polls until COMMAND succeeds, for at most E2E_DEADLINE seconds
# (default 20: a screen of the installer comes within a second or two, also under
# ThreadSanitizer on one core).
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + ${E2E_DEADLINE:-20}))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            fail "timed out waiting for $what"
            echo "--- screen:"
            screen || true
            return 1
        fi
        sleep 0.1
    done
}
shows() { screen | grep -qF -- "$1"; }
not_shows() { ! shows "$1"; }
wait_screen() { wait_for "\"$1\" on the screen" shows "$1"; }
wait_gone() { wait_for "\"$1\" to go" not_shows "$1"; }

# A button shown pressed ignores Enter until its press is over, so a key sent right after
# the previous press of the same button would be lost. Before Enter on the main window's
# OK or Cancel, wait until both are drawn up again: their captions on row 20 (a pressed
# face is drawn one row lower).
main_buttons_up() { screen | sed -n 20p | grep -qE '^\|\s+OK\s+Cancel\s+\|$'; }
main_enter() {
    wait_for "OK and Cancel to be drawn up" main_buttons_up
    keys Enter
}

# box_text: the text of the question, error or warning box on the 80 x 24 screen, which
# wraps it after every 36 characters and cuts it after five rows: columns 31 to 66 of rows 7
# to 11, joined, trailing blanks dropped.
box_text() { screen | sed -n 7,11p | cut -c31-66 | tr -d '\n' | sed 's/ *$//'; }
box_reads() { [[ $(box_text) == "$1" ]]; }
# log_has_line TEXT: a line of the log reads TEXT, as far as the log's 75 columns show it.
log_has_line() {
    local want=${1:0:75}
    want=${want%"${want##*[! ]}"}
    screen | sed -n 11,17p | cut -c2-76 | sed 's/ *$//' | grep -qxF -- "$want"
}

# progress_within LOW HIGH: the main window's progress bar (its "N%" title on row 9)
# shows a value from LOW to HIGH.
progress_within() {
    local value
    value=$(screen | sed -n 9p | grep -oE '[0-9]+%' | tr -d %)
    [[ -n $value ]] && ((value >= $1 && value <= $2)) ||
        fail "the progress bar shows ${value:-nothing}%, expected $1 to $2"
}

# Focus order of the main window from the Destination Folder button: edit field, log, OK,
# Cancel. The focus starts on the Destination Folder button.
press_ok() {
    keys Tab Tab Tab
    main_enter
}
press_cancel_yes() {
    keys Tab Tab Tab Tab
    main_enter
    answer_quit_yes
}
# After a run the focus is back on OK, the button that started it.
press_cancel_yes_after_run() {
    keys Tab
    main_enter
    answer_quit_yes
}
# answer_no_and_finish: "No" to the service question, the management box unchecked, then
# OK on the completion dialog.
answer_no_and_finish() {
    wait_screen "Run as Linux service to start ?"
    keys Tab Enter
    wait_screen "[X] Run Orvantis Management"
    keys Tab Space
    wait_screen "[ ] Run Orvantis Management"
    keys Tab Enter
}
# installer_pid: the installer of the current pane (the one in the pane's session).
installer_pid() { pgrep -s "$(tm display-message -p -t "$pane" '#{pane_pid}')" -x orvantis-instal; }
# The quit question's default is "No": Tab moves to "Yes".
answer_quit_yes() {
    wait_screen "Are you sure you want to quit"
    keys Tab Enter
}

# wait_ended EXPECTED_RC: the installer has ended, with the terminal modes as they were. An
# ending takes a fraction of a second: a few seconds without one is a hang.
wait_ended() {
    E2E_DEADLINE=${E2E_END_DEADLINE:-3} wait_for "the installer to end" test -e "$state/rc" || return 0
    local rc
    rc=$(cat "$state/rc")
    [[ $rc == "$1" ]] || fail "exit status $rc, expected $1"
    # stty writes to a file of another name, renamed when it is complete.
    wait_for "the terminal modes after the installer" test -e "$state/stty.after" || return 0
    # The size is no mode: a test may resize the pane.
    sed -i 's/rows [0-9]*; columns [0-9]*;//' "$state/stty.before" "$state/stty.after"
    diff -u "$state/stty.before" "$state/stty.after" >/dev/null ||
        fail "terminal modes changed: $(diff "$state/stty.before" "$state/stty.after")"
    wait_screen "INSTALLER-ENDED"
    local mode
    mode=$(tm display-message -p -t "$pane" '#{alternate_on}#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}#{mouse_sgr_flag}')
    [[ $mode == 00000 ]] || fail "alternate screen or mouse reporting left on ($mode)"
    tm kill-session -t "$pane" 2>/dev/null || true
}

# file_mode PATH: the permission bits in octal.
file_mode() { stat -c %a "$1"; }
