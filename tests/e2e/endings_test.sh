#!/usr/bin/env bash
# Every way the user ends the installer ends it at once, with no further key: Yes on the
# quit question, Ctrl+Q Ctrl+Q, OK on the completion dialog of a fresh install (the
# management box cleared, and left ticked: the demo's OrvantisMan returns at once) and a
# fatal error (the test image orvantis-installer-faults with ORVANTIS_TEST_FAULT=fatal).
# Giving the terminal back must never wait for the input poller to see a key; a fault of
# that kind shows or hides with timing and the number of processors, so each ending is
# repeated. In every round the installer's process must be
# gone within 0.5 s of the last key (or of the fault), with no further input, and the
# terminal given back as it was, with that ending's exit status; the fatal error's
# message is on the screen by then. Each ending's times are printed.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"

faults_bin=$BUILD_DIR/orvantis-installer-faults
[[ -x $faults_bin ]] || { echo "FAIL: build orvantis-installer-faults first"; exit 1; }

# The limit from the last key (or the fault) to the process being gone, in microseconds.
limit_us=500000
# The faults image raises its fault half a second after its main loop starts; the window
# is first drawn as the loop starts, so the fault comes at most this long after the window
# is seen.
fault_delay_us=500000
dst=/usr/local/Orvantis
# Rounds per ending; a fresh install takes longer than a quit.
quit_rounds=12
install_rounds=4
fault_rounds=8

build_kind="normal build"
# ThreadSanitizer holds a process for a second before it exits (its atexit_sleep_ms), after
# the terminal is given back: the installer runs without that pause, the rest of the
# options as they are.
sanitizer_env=()
if [[ $BUILD_DIR == *build-tsan ]]; then
    build_kind="ThreadSanitizer build (slower)"
    sanitizer_env=("TSAN_OPTIONS=${TSAN_OPTIONS:+$TSAN_OPTIONS }atexit_sleep_ms=0")
fi
echo "$build_kind, $(nproc) processor(s)"

# The installer of the round under way; killed when the test ends on the way, since an
# installer that hangs does not go with its tmux pane.
installer_pid=
endings_cleanup() {
    if [[ -n $installer_pid ]]; then kill -KILL "$installer_pid" 2>/dev/null || true; fi
    sandbox_cleanup
}
trap endings_cleanup EXIT

mkdir -p /usr/local/setup
make_package "$product" /usr/local/setup/orvantis-installer
rm -f /usr/local/setup/orvantis-installer-faults
"$pack_bin" "$faults_bin" "$product" /usr/local/setup/orvantis-installer-faults >/dev/null

# now_us: $EPOCHREALTIME in microseconds, in $now (no subshell, so no fork in the way).
now_us() {
    now=$EPOCHREALTIME
    now=${now/[.,]/}
}
# seconds_of MICROSECONDS: seconds with three decimals.
seconds_of() { printf '%d.%03d' $(($1 / 1000000)) $(($1 % 1000000 / 1000)); }

# launch_recorded NAME PROGRAM [ENV_ARG...]: like lib.sh's launch_installer (from
# /usr/local/setup, the same rc, stty and marker files), and the installer's pid in
# $state/pid: the shell that writes it becomes the installer through exec.
launch_recorded() {
    case_name=$1
    local program=$2
    shift 2
    pane=$case_name
    state=$work/$case_name
    mkdir -p "$state"
    {
        echo "cd /usr/local/setup"
        echo "stty -a >'$state/stty.before'"
        printf '%q ' bash -c 'echo $$ >"$0.tmp"; mv "$0.tmp" "$0"; exec env "$@"' \
            "$state/pid" ${sanitizer_env[@]+"${sanitizer_env[@]}"} "$@" "$program"
        echo
        echo "echo \$? >'$state/rc.tmp'; mv '$state/rc.tmp' '$state/rc'"
        echo "stty -a >'$state/stty.tmp'; mv '$state/stty.tmp' '$state/stty.after'"
        echo "echo 'INSTALLER-ENDED'"
        echo 'exec sleep 3600'
    } >"$state/drive.sh"
    tm new-session -d -s "$pane" -x 80 -y 24 "bash --norc --noprofile '$state/drive.sh'"
}

# wait_fast WHAT LIMIT_US COMMAND...: like lib.sh's wait_for, looking every 10 ms, for a
# moment that is measured; gives up after LIMIT_US. $now is when COMMAND succeeded.
wait_fast() {
    local what=$1 limit=$2
    shift 2
    now_us
    local start=$now
    until "$@"; do
        now_us
        if ((now - start > limit)); then
            fail "timed out waiting for $what"
            echo "--- screen:"
            screen || true
            return 1
        fi
        sleep 0.01
    done
    now_us
}

# start_recorded NAME PROGRAM [ENV_ARG...]: launch_recorded, then the pid in
# $installer_pid (written before the exec, so the same pid as the installer's).
start_recorded() {
    launch_recorded "$@"
    wait_fast "the pid file" 10000000 test -e "$state/pid" || return 1
    installer_pid=$(cat "$state/pid")
    [[ $installer_pid =~ ^[0-9]+$ ]] || { fail "no pid recorded"; installer_pid=; return 1; }
}

# wait_gone_since START_US LIMIT_US: polls every 10 ms, the last look right at the limit,
# until the installer is gone or LIMIT_US have passed since START_US; $took is the time
# from START_US to the look that found it gone (or to the last look).
wait_gone_since() {
    local start=$1 limit=$2 left
    while kill -0 "$installer_pid" 2>/dev/null; do
        now_us
        left=$((start + limit - now))
        if ((left <= 0)); then
            took=$((now - start))
            return 1
        fi
        ((left < 10000)) || left=10000
        printf -v left '0.%06d' "$left"
        sleep "$left"
    done
    now_us
    took=$((now - start))
}

# end_round EXPECTED_RC START_US LIMIT_US FROM [TEXT]: the installer must be gone within
# LIMIT_US of START_US (FROM says what that was) with no further input, TEXT on the screen
# by then; then the terminal is checked as it was given back. Past the limit it is watched
# for one second more, still without input, to tell a late ending from a hung one; a hung
# installer then gets one key, which shows whether a key was what it waited for, and is
# killed if even that does not end it. The round's time goes to $times (a late one in
# brackets, a hung one after ">"), the key's to $released.
end_round() {
    local rc=$1 start=$2 limit=$3 from=$4 text=${5:-}
    if wait_gone_since "$start" "$limit"; then
        times+=" $(seconds_of "$took")"
        installer_pid=
        if [[ -n $text ]]; then
            # Written before the process ended: tmux only has to show it.
            local deadline=$((start + limit))
            until shows "$text"; do
                now_us
                if ((now > deadline)); then
                    fail "\"$text\" was not on the screen $(seconds_of $((now - start))) s after $from"
                    break
                fi
                sleep 0.01
            done
        fi
        # The process is gone: the drive script's last lines take no time.
        E2E_DEADLINE=5 wait_ended "$rc"
        return 0
    fi
    if wait_gone_since "$start" $((limit + 1000000)); then
        times+=" ($(seconds_of "$took"))"
        installer_pid=
        fail "the installer ended only $(seconds_of "$took") s after $from"
        E2E_DEADLINE=5 wait_ended "$rc"
        return 0
    fi
    times+=" >$(seconds_of "$took")"
    hung=$((hung + 1))
    fail "the installer was still running $(seconds_of "$took") s after $from, with no input since"
    # The window left on the screen, once per ending.
    if ((hung == 1)); then
        echo "--- screen:"
        screen || true
    fi
    keys x
    now_us
    if wait_gone_since "$now" 2000000; then
        released+=" $(seconds_of "$took")"
        installer_pid=
        E2E_DEADLINE=5 wait_ended "$rc"
    else
        released+=" none"
        kill -KILL "$installer_pid" 2>/dev/null || true
        installer_pid=
        tm kill-session -t "$pane" 2>/dev/null || true
    fi
}

# begin_ending / report NAME LIMIT: the rounds' times, and for hung rounds how long after
# the one key they ended ("none": killed 2 s after it).
begin_ending() {
    times=
    released=
    hung=0
    rounds=0
}
report() {
    echo "$1:$times s (limit $2)"
    if ((hung)); then
        echo "  $hung of $rounds round(s) still running a second past the limit; one key then ended them in:$released s"
    fi
}

# ---- Yes on the quit question --------------------------------------------------------------
begin_ending
for ((round = 1; round <= quit_rounds; round++)); do
    rounds=$round
    start_recorded "quit-yes-$round" /usr/local/setup/orvantis-installer || break
    wait_screen "Destination Folder" || break
    keys Tab Tab Tab Tab
    main_enter
    wait_screen "Are you sure you want to quit" || break
    keys Tab Enter
    now_us
    end_round 0 "$now" "$limit_us" "Enter on Yes"
done
report "quit-yes" "0.5 s from Enter on Yes"

# ---- Ctrl+Q Ctrl+Q -------------------------------------------------------------------------
begin_ending
for ((round = 1; round <= quit_rounds; round++)); do
    rounds=$round
    start_recorded "ctrl-q-$round" /usr/local/setup/orvantis-installer || break
    wait_screen "Destination Folder" || break
    keys C-q C-q
    now_us
    end_round 0 "$now" "$limit_us" "the second Ctrl+Q"
done
report "ctrl-q" "0.5 s from the second Ctrl+Q"

[[ ! -e $dst && ! -e /usr/local/setup/OrvantisTemp.zip ]] || fail "quitting installed something"

# ---- OK on the completion dialog of a fresh install -----------------------------------------
# No to the service question, so nothing goes to /etc; odd rounds clear the management box,
# even rounds leave it ticked and the demo's OrvantisMan -setup runs (and returns at once).
begin_ending
for ((round = 1; round <= install_rounds; round++)); do
    rounds=$round
    rm -rf "$dst"
    start_recorded "completion-ok-$round" /usr/local/setup/orvantis-installer || break
    wait_screen "Destination Folder" || break
    press_ok
    wait_screen "Run as Linux service to start ?" || break
    keys Tab Enter
    wait_screen "[X] Run Orvantis Management" || break
    if ((round % 2)); then
        keys Tab Space
        wait_screen "[ ] Run Orvantis Management" || break
        keys Tab Enter
    else
        keys Enter
    fi
    now_us
    end_round 0 "$now" "$limit_us" "Enter on OK"
    [[ -f $dst/version ]] || fail "the product is not installed"
    if ((round % 2)); then
        ! grep -q 'management setup ran' "$dst/Log/journal.log" 2>/dev/null ||
            fail "the management setup ran with its box cleared"
    else
        grep -q 'management setup ran' "$dst/Log/journal.log" 2>/dev/null ||
            fail "the management setup did not run"
    fi
done
report "completion-ok" "0.5 s from Enter on OK"
[[ ! -e /etc/init.d/Orvantisd ]] || fail "an init script was written"

# ---- A fatal error -------------------------------------------------------------------------
# The window is first drawn as the main loop starts and the fault comes half a second
# later, so the window is looked for every 10 ms and the process must be gone within
# 0.5 s + 0.5 s of its being seen.
window_or_gone() { shows "Destination Folder" || ! kill -0 "$installer_pid" 2>/dev/null; }
begin_ending
for ((round = 1; round <= fault_rounds; round++)); do
    rounds=$round
    start_recorded "fatal-$round" /usr/local/setup/orvantis-installer-faults ORVANTIS_TEST_FAULT=fatal || break
    wait_fast "the window" $((${E2E_DEADLINE:-60} * 1000000)) window_or_gone || break
    kill -0 "$installer_pid" 2>/dev/null || { fail "the installer ended before its window was seen"; break; }
    end_round 1 "$now" $((fault_delay_us + limit_us)) "its window was seen" "Test fault: fatal error"
done
report "fatal, from the window" "1.0 s: 0.5 s to the fault, 0.5 s after it"

finish
