#!/usr/bin/env bash
# The installer losing its terminal (its tmux server killed: a hangup and the end of its
# input) or asked to end by a signal, driven in tmux in a sandbox:
#  - idle: the process is gone at once (a signal ends it as the signal would, the terminal
#    given back);
#  - an upgrade whose terminal goes during the extraction: the run stops before it changes
#    the destination, removes its temporary files and writes its log beside the package;
#  - an upgrade whose terminal goes during the move: the run completes without the window;
#  - SIGTERM during the move and SIGTERM at the service question of a fresh install: the
#    terminal is given back at once and the run completes, answering No;
# each followed by a run that completes, and with the user's data byte for byte as before.
# The moments are caught with inotify: the installer is stopped (SIGSTOP) as soon as the
# file that marks the moment appears, the terminal is taken away, and it goes on (SIGCONT).
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"
command -v inotifywait >/dev/null || skip "inotifywait (inotify-tools) is not installed"

setup=/usr/local/setup
package=$setup/orvantis-installer
log_file=$package.log
dst=/usr/local/Orvantis
mkdir -p $setup

# The demo product with 20,000 more files in one new folder, so that its extraction and
# its move each last long enough to be caught.
test_product=$work/product
cp -a "$product" "$test_product"
mkdir -p "$test_product/bulk"
(cd "$test_product/bulk" && seq -f 'part%05g.txt' 1 20000 | xargs touch)
make_package "$test_product" $package

# An older installation with the user's data in every kept folder.
seed_installation() {
    rm -rf $dst
    cp -a "$product" $dst
    echo 1.0.0 >$dst/version
    printf 'user database %s\n' "$RANDOM" >$dst/sqlite/Orvantis.db
    echo "user log" >$dst/Log/journal.log
    echo "user=conf" >$dst/conf/orvantis.conf
    mkdir -p $dst/InfluxDB/data/series
    head -c 4096 /dev/urandom >$dst/InfluxDB/data/series/shard.bin
    user_data >"$work/user.before"
    product_files >"$work/product.before"
}
# The kept folders without the lines the tools add to the journal and the schema mark.
user_data() {
    (cd $dst && find sqlite Log conf InfluxDB/data -type f ! -name journal.log ! -name schema_version \
        -exec md5sum {} + | sort)
    grep -h '^user log$' $dst/Log/journal.log
}
# Every file of the product as the package has it (the tools' own files aside).
product_files() {
    (cd $dst && find . -path ./sqlite -prune -o -path ./Log -prune -o -path ./conf -prune -o \
        -path ./InfluxDB/data -prune -o -path ./Service/grafana -prune -o -type f -print0 |
        sort -z | xargs -0 md5sum)
}
package_files() {
    (cd "$test_product" && find . -path ./sqlite -prune -o -path ./Log -prune -o -path ./conf -prune -o \
        -path ./InfluxDB/data -prune -o -path ./Service/grafana -prune -o -type f -print0 |
        sort -z | xargs -0 md5sum)
}
user_data_kept() {
    diff "$work/user.before" <(user_data) >/dev/null || fail "the user's data changed: $(diff "$work/user.before" <(user_data))"
}
product_is_new() {
    diff <(package_files) <(product_files) >/dev/null || fail "the product files differ from the package's"
}
product_is_old() {
    diff "$work/product.before" <(product_files) >/dev/null || fail "the old product was changed"
}
no_temporary_files() {
    [[ ! -e $setup/OrvantisTemp && ! -e $setup/OrvantisTemp.zip ]] || fail "temporary files left behind"
}

# Ended: no such process, or one that has exited and waits for its parent to notice.
gone() { ! kill -0 "$1" 2>/dev/null || [[ $(ps -o stat= -p "$1") == Z* ]]; }
# cpu_ticks PID: the processor time the process has used so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
# What completing a move of 20,000 files may cost after the loss: a second, several times
# that under ThreadSanitizer, whose checks multiply the run's own processor time.
cpu_limit_ms=1000
[[ $BUILD_DIR != *build-tsan ]] || cpu_limit_ms=8000
# wait_gone_within PID SECONDS: the process ends within SECONDS, and uses no more than
# cpu_limit_ms of processor time on the way (its last look before the end).
wait_gone_within() {
    local pid=$1 deadline=$((SECONDS + $2)) start used=0 now
    start=$(cpu_ticks "$pid")
    until gone "$pid"; do
        if ((SECONDS >= deadline)); then
            fail "the installer (pid $pid) still runs $2 s after it lost its terminal ($(ps -o stat=,time= -p "$pid"))"
            kill -9 "$pid" 2>/dev/null || true
            return 1
        fi
        now=$(cpu_ticks "$pid") && [[ -n $now ]] && used=$((now - start))
        sleep 0.05
    done
    local hz
    hz=$(getconf CLK_TCK)
    ((used * 1000 / hz <= cpu_limit_ms)) ||
        fail "the installer used $((used * 1000 / hz)) ms of processor time after it lost its terminal (limit $cpu_limit_ms ms)"
}

# stop_when_created DIR NAME PID: from now on, PID is stopped as soon as NAME appears in DIR.
stop_when_created() {
    local dir=$1 name=$2 pid=$3
    rm -f "$work/events" "$work/watch.err"
    mkfifo "$work/events"
    inotifywait -m -e create -e moved_to --format %f "$dir" >"$work/events" 2>"$work/watch.err" &
    watcher=$!
    (while IFS= read -r f; do
        if [[ $f == "$name" ]]; then
            kill -STOP "$pid"
            break
        fi
    done <"$work/events") &
    stopper=$!
    wait_for "the inotify watch" grep -q 'Watches established' "$work/watch.err"
}
watcher='' stopper=''
stopped() { [[ $(ps -o stat= -p "$1") == T* ]]; }
end_watch() {
    [[ -n $watcher ]] || return 0
    kill "$watcher" "$stopper" 2>/dev/null || true
    wait "$watcher" "$stopper" 2>/dev/null || true
    watcher='' stopper=''
}
trap 'end_watch; sandbox_cleanup' EXIT

# upgrade_stopped_at NAME DIR ENTRY: a new pane's installer upgrades the seeded
# installation and stands stopped as soon as ENTRY appears in DIR; its pid is in $pid.
upgrade_stopped_at() {
    seed_installation
    start_installer "$1" $setup $package
    pid=$(installer_pid)
    stop_when_created "$2" "$3" "$pid"
    press_ok
    wait_for "the installer to stop when $2/$3 appears" stopped "$pid"
    end_watch
}

# The pane's terminal goes: its tmux server is killed while the installer stands stopped.
lose_terminal_while_stopped() {
    tm kill-server
    kill -CONT "$1"
}

# log_says TEXT: a line of the log beside the package reads TEXT.
log_says() { grep -qxF -- "$1" "$log_file" || fail "the log beside the package lacks: $1"; }
# log_written: the log beside the package is there and names the lost terminal first.
log_written() {
    [[ -f $log_file ]] || { fail "no log beside the package"; return 1; }
    log_reason_is_loss
}
log_reason_is_loss() {
    grep -qxE 'Orvantis Linux Installer 1\.5\.2 lost its window: (a hangup \(SIGHUP\)|the terminal has gone \(end of input\))\. What the run did:' <(sed -n 1p "$log_file") ||
        fail "the log does not name the lost terminal: $(sed -n 1p "$log_file")"
}

# A completing run: an upgrade through to its completion dialog, status 0.
complete_upgrade() {
    start_installer "$1" $setup $package
    press_ok
    wait_screen "Click Finish to close Setup."
    keys Enter
    wait_ended 0
    no_temporary_files
    product_is_new
    user_data_kept
}

# ---- Idle -------------------------------------------------------------------------------
start_installer idle-hangup $setup $package
pid=$(installer_pid)
tm kill-server
wait_gone_within "$pid" 2
[[ ! -e $log_file ]] || fail "an idle installer wrote a log"

start_installer idle-sigterm $setup $package
kill -TERM "$(installer_pid)"
wait_ended 143
[[ ! -e $log_file ]] || fail "an idle installer wrote a log"

# ---- Lost during the extraction: stopped, the destination as it was ---------------------
upgrade_stopped_at lost-extracting $setup OrvantisTemp.zip
[[ ! -e $dst/bulk ]] || fail "the move had begun before the terminal went"
lose_terminal_while_stopped "$pid"
wait_gone_within "$pid" 5
product_is_old
user_data_kept
no_temporary_files
if log_written; then
    grep -qE '^\[ERROR\]The installation was stopped before it changed the destination: ' "$log_file" ||
        fail "the log does not say that the run stopped"
    log_says "Nothing was installed."
fi
rm -f "$log_file"
complete_upgrade after-extracting

# ---- Lost during the move: completed without the window ---------------------------------
upgrade_stopped_at lost-moving $dst bulk
[[ -n $(ls -A $setup/OrvantisTemp/bulk 2>/dev/null) ]] || fail "the move was over before the terminal went"
lose_terminal_while_stopped "$pid"
wait_gone_within "$pid" 10
no_temporary_files
product_is_new
user_data_kept
grep -q 'upgraded to 1.5.2$' $dst/Log/journal.log || fail "the upgrade's tools did not run"
if log_written; then
    log_says "Orvantis 1.5.2 has been installed on your computer."
fi
rm -f "$log_file"
complete_upgrade after-moving

# ---- SIGTERM during the move: the terminal back at once, the run completed ----------------
upgrade_stopped_at sigterm-moving $dst bulk
kill -TERM "$pid"
kill -CONT "$pid"
wait_for "the installer's last word" shows_line "Orvantis installer: installed; the log is in $log_file"
wait_ended 0
no_temporary_files
product_is_new
user_data_kept
grep -qxF "[WARNING]The window is gone: a request to end (SIGTERM). The installation ends without it." "$log_file" ||
    fail "the log does not say why the window went"
rm -f "$log_file"

# ---- SIGTERM at the service question of a fresh install: answered No --------------------
rm -rf $dst
start_installer sigterm-question $setup $package
press_ok
wait_screen "Run as Linux service to start ?"
kill -TERM "$(installer_pid)"
wait_ended 0
[[ ! -e /etc/init.d/Orvantisd ]] || fail "the service was registered without an answer"
[[ -f $dst/version && ! -e $dst/run/orvantisd.pid ]] || fail "the fresh install was not completed"
grep -q 'installed 1.5.2$' $dst/Log/journal.log || fail "EventJournal -iv was not called"
no_temporary_files
log_says "Run as Linux service to start ? No (answered without the window)"
log_says "Orvantis 1.5.2 has been installed on your computer."
grep -q 'management' $dst/Log/journal.log && fail "the management setup ran without the window"
rm -f "$log_file"

finish
