#!/usr/bin/env bash
# Service registration against the real paths /etc/init.d and /etc/rcN.d, as root inside a
# private mount namespace where /etc and /usr/local are throwaway copies: the exact init
# script, the seven runlevel links in either layout, existing links left alone, a missing
# runlevel folder ending the registration, StopOrvantis, and the script run by bash against
# the demo product's WatchOrvantis. The host's /etc is never written.
set -euo pipefail

driver=$BUILD_DIR/tests/service_host_driver
fixture=$SOURCE_DIR/tests/fixtures/Orvantisd-usr-local
product=$SOURCE_DIR/demo/product

if [[ ${1:-} != inside ]]; then
    if [[ $(id -u) -ne 0 ]]; then
        echo "skipped: needs root for a private mount namespace"
        exit 77
    fi
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "skipped: unshare -m is not permitted here"
        exit 77
    fi
    [[ -x $driver ]] || { echo "FAIL: $driver is not built" >&2; exit 1; }
    host_before=$(ls -la /etc/init.d /etc/rc?.d 2>&1 | md5sum)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    status=0
    unshare --mount --propagation private bash "$0" inside "$work" || status=$?
    [[ $(ls -la /etc/init.d /etc/rc?.d 2>&1 | md5sum) == "$host_before" ]] ||
        { echo "FAIL: the host's /etc changed" >&2; exit 1; }
    exit "$status"
fi

# ---- Inside the namespace ------------------------------------------------------------------
work=$2
mkdir -p "$work/etc" "$work/usr-local"
for f in passwd group nsswitch.conf hosts ld.so.cache ld.so.conf ld.so.conf.d; do
    if [[ -e /etc/$f ]]; then cp -a "/etc/$f" "$work/etc/"; fi
done
mount --bind "$work/etc" /etc
mount --bind "$work/usr-local" /usr/local
# Everything below writes into /etc and /usr/local: make sure they are the copies.
if [[ ! /etc -ef $work/etc || ! /usr/local -ef $work/usr-local ]]; then
    echo "FAIL: the bind mounts did not take" >&2
    exit 1
fi

cd "$work"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

source "$SOURCE_DIR/tests/e2e/sandbox_daemons.sh"
trap stop_sandbox_daemons EXIT

# layout etc|initd|both [missing-folder]: a fresh /etc/init.d and runlevel folders.
layout() {
    local kind=$1 missing=${2:-} n
    rm -rf /etc/init.d /etc/rc?.d
    mkdir -p /etc/init.d
    for n in 0 1 2 3 4 5 6; do
        case $kind in
            etc) mkdir /etc/rc$n.d ;;
            initd) mkdir /etc/init.d/rc$n.d ;;
            both) mkdir /etc/rc$n.d /etc/init.d/rc$n.d ;;
        esac
    done
    if [[ -n $missing ]]; then rmdir "$missing"; fi
}

# drive STEP DST: the driver runs SetupInitd or StopOrvantis for DST; its report lands in $out.
out=$work/report
drive() {
    rm -f "$out"
    if ! "$driver" "$1" "$2" "$out" >"$work/driver.log" 2>&1; then
        fail "driver $1 failed: $(cat "$work/driver.log")"
    fi
    [[ -f $out ]] || fail "driver $1 wrote no report: $(cat "$work/driver.log")"
}

# expect_report LINE...: the report must be exactly these lines.
expect_report() {
    local want
    want=$(printf '%s\n' "$@")
    [[ $(cat "$out") == "$want" ]] || fail "report differs:"$'\n'"$(diff <(echo "$want") "$out")"
}

link_lines() {
    local base=$1 n
    for n in 2 3 4 5; do echo "Create link: $base/rc$n.d/S20Orvantisd"; done
    for n in 0 1 6; do echo "Create link: $base/rc$n.d/K20Orvantisd"; done
}

# expect_links BASE: the seven links under BASE/rcN.d and nothing else of ours anywhere.
expect_links() {
    local base=$1 n
    for n in 2 3 4 5; do
        [[ $(readlink "$base/rc$n.d/S20Orvantisd") == /etc/init.d/Orvantisd ]] ||
            fail "$base/rc$n.d/S20Orvantisd is not a link to the script"
    done
    for n in 0 1 6; do
        [[ $(readlink "$base/rc$n.d/K20Orvantisd") == /etc/init.d/Orvantisd ]] ||
            fail "$base/rc$n.d/K20Orvantisd is not a link to the script"
    done
    local count
    count=$(find /etc -name '[SK]20Orvantisd' | wc -l)
    ((count == 7)) || fail "$count links made, want 7: $(find /etc -name '[SK]20Orvantisd')"
}

# wait_gone PID: the process ends (or is left unreaped) within a generous deadline.
wait_gone() {
    local i
    for ((i = 0; i < 200; i++)); do
        if ! kill -0 "$1" 2>/dev/null; then return 0; fi
        if [[ $(sed -n 's/^.*) \(.\).*$/\1/p' "/proc/$1/stat" 2>/dev/null) == Z ]]; then return 0; fi
        sleep 0.1
    done
    return 1
}

# ---- Fresh registration, runlevel folders directly under /etc ------------------------------
layout etc
cp -a "$product" /usr/local/Orvantis
drive SetupInitd /usr/local/Orvantis
expect_report "Create file: Orvantis.d" "$(link_lines /etc)" "result: ok"
cmp -s /etc/init.d/Orvantisd "$fixture" ||
    fail "init script differs from the fixture:"$'\n'"$(diff "$fixture" /etc/init.d/Orvantisd)"
[[ $(stat -c %a /etc/init.d/Orvantisd) == 777 ]] || fail "script mode $(stat -c %a /etc/init.d/Orvantisd)"
expect_links /etc

# ---- The script as bash runs it, against the demo product -----------------------------------
status=0
bash /etc/init.d/Orvantisd start >"$work/start.out" 2>&1 || status=$?
((status == 0)) || fail "start exited with $status: $(cat "$work/start.out")"
[[ $(head -n 1 "$work/start.out") == "Starting Orvantisd" ]] || fail "start said: $(cat "$work/start.out")"
pidfile=/usr/local/Orvantis/run/orvantisd.pid
if [[ -f $pidfile ]]; then
    pid=$(cat "$pidfile")
    kill -0 "$pid" 2>/dev/null || fail "the daemon (pid $pid) is not running after start"
    status=0
    bash /etc/init.d/Orvantisd stop >"$work/stop.out" 2>&1 || status=$?
    ((status == 0)) || fail "stop exited with $status: $(cat "$work/stop.out")"
    [[ $(head -n 1 "$work/stop.out") == "Stopping Orvantisd" ]] || fail "stop said: $(cat "$work/stop.out")"
    wait_gone "$pid" || fail "the daemon (pid $pid) still runs after stop"
    [[ ! -e $pidfile ]] || fail "the pid file outlived stop"
    grep -q "daemon started (pid $pid)" /usr/local/Orvantis/Log/journal.log &&
        grep -q "daemon stopped (pid $pid)" /usr/local/Orvantis/Log/journal.log ||
        fail "journal lacks the start and stop: $(cat /usr/local/Orvantis/Log/journal.log)"
else
    fail "start made no pid file"
fi
for arg in restart ""; do
    status=0
    bash /etc/init.d/Orvantisd $arg >"$work/usage.out" 2>&1 || status=$?
    ((status == 1)) || fail "'$arg' exited with $status, want 1"
    [[ $(cat "$work/usage.out") == "Usage: /etc/init.d/Orvantisd start|stop" ]] ||
        fail "'$arg' printed: $(cat "$work/usage.out")"
done

# ---- A second registration: script rewritten, existing link paths left alone ---------------
echo "# edited" >>/etc/init.d/Orvantisd
ln -sfn /opt/elsewhere /etc/rc3.d/S20Orvantisd
rm /etc/rc6.d/K20Orvantisd && echo "not a link" >/etc/rc6.d/K20Orvantisd
drive SetupInitd /usr/local/Orvantis
expect_report "Create file: Orvantis.d" "$(link_lines /etc)" "result: ok"
cmp -s /etc/init.d/Orvantisd "$fixture" || fail "the second registration did not rewrite the script"
[[ $(readlink /etc/rc3.d/S20Orvantisd) == /opt/elsewhere ]] || fail "an existing link was changed"
[[ $(cat /etc/rc6.d/K20Orvantisd) == "not a link" ]] || fail "an existing file was changed"

# ---- /etc/init.d/rc0.d present: the links go under /etc/init.d only --------------------------
layout both
drive SetupInitd /usr/local/Orvantis
expect_report "Create file: Orvantis.d" "$(link_lines /etc/init.d)" "result: ok"
expect_links /etc/init.d

# ---- A missing runlevel folder ends the registration ----------------------------------------
layout etc /etc/rc4.d
drive SetupInitd /usr/local/Orvantis
expect_report "Create file: Orvantis.d" \
    "Create link: /etc/rc2.d/S20Orvantisd" \
    "Create link: /etc/rc3.d/S20Orvantisd" \
    "Create link: /etc/rc4.d/S20Orvantisd" \
    "result: symlink /etc/init.d/Orvantisd /etc/rc4.d/S20Orvantisd: No such file or directory"
cmp -s /etc/init.d/Orvantisd "$fixture" || fail "the script is missing after a failed link"
[[ -L /etc/rc2.d/S20Orvantisd && -L /etc/rc3.d/S20Orvantisd ]] || fail "links before the failure are missing"
count=$(find /etc -name '[SK]20Orvantisd' | wc -l)
((count == 2)) || fail "$count links after the failure, want 2"

# ---- No /etc/init.d at all: the script cannot be written -----------------------------------
rm -rf /etc/init.d /etc/rc?.d
drive SetupInitd /usr/local/Orvantis
expect_report "Create file: Orvantis.d" \
    "result: open /etc/init.d/Orvantisd: No such file or directory"

# ---- A destination that needs quoting, and StopOrvantis -----------------------------------
layout etc
odd="/usr/local/Jo's \$(touch PWNED) Orvantis"
recorder() {
    mkdir -p "$1"
    printf '#!/bin/sh\nprintf "%%s|%%s|%%s\\n" "$PWD" "$0" "$1" >>%s\n' "$2" >"$1/WatchOrvantis"
    chmod 755 "$1/WatchOrvantis"
}
recorder "$odd" "$work/odd.calls"
drive SetupInitd "$odd"
expect_report "Create file: Orvantis.d" "$(link_lines /etc)" "result: ok"
[[ $(sed -n 16p /etc/init.d/Orvantisd) == "        cd '/usr/local/Jo'\\''s \$(touch PWNED) Orvantis'" ]] ||
    fail "line 16 reads: $(sed -n 16p /etc/init.d/Orvantisd)"
bash /etc/init.d/Orvantisd start >/dev/null
[[ $(cat "$work/odd.calls") == "$odd|./WatchOrvantis|-start" ]] ||
    fail "start ran: $(cat "$work/odd.calls")"
[[ ! -e $work/PWNED ]] || fail "a command in the destination name ran"

recorder /usr/local/Other "$work/other.calls"
drive StopOrvantis /usr/local/Other
expect_report "result: ok"
[[ $(cat "$work/odd.calls") == "$odd|./WatchOrvantis|-start"$'\n'"$odd|./WatchOrvantis|-stop" ]] ||
    fail "the init script's stop did not run: $(cat "$work/odd.calls")"
# The tool runs with the installer's own working folder.
[[ $(cat "$work/other.calls") == "$work|/usr/local/Other/WatchOrvantis|-stop" ]] ||
    fail "the destination's WatchOrvantis -stop did not run: $(cat "$work/other.calls" 2>&1)"

# Nothing to stop: no script, no installation. Still no error.
rm -rf /etc/init.d
drive StopOrvantis /usr/local/Nothing
expect_report "result: ok"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "service: all checks passed"
