#!/usr/bin/env bash
# Runs killed with SIGKILL in the middle of each phase, each completed by the next run of the
# installer from the same working folder, driven by keys in tmux in a sandbox:
#  - upgrades of an installation that holds user data, killed while the archive is copied
#    out, while it is unpacked, while the entries are moved in, while the dashboard
#    database is seeded and while SchemaUpdater runs;
#  - fresh installs killed while the archive is copied out and while the entries are moved
#    in (with the database and not yet every kept folder moved in, where the move's order
#    allows it: the next run completes it as a fresh install all the same).
# The next run reaches the completion dialog and ends with status 0; every product file is
# as packed, with its permission bits, and nothing else is left in the destination or the
# working folder; the user's sqlite, conf, Log and InfluxDB/data are byte for byte as they
# were, the journal only gaining the lines of the tools that the next run called.
# The product is the demo's with a folder of 20,000 small files and a dashboard template of
# 48 MiB of random bytes, so that each phase lasts long enough to be caught: inotifywait
# reports the event that starts the phase, the installer is stopped there (SIGSTOP), the
# phase is checked to be under way, and only then is it killed.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
command -v inotifywait >/dev/null || skip "inotifywait (inotify-tools) is not installed"
enter_sandbox "$@"
# Leftovers that group or others can write are refused: the next run must find its own.
umask 022

setup=/usr/local/setup
dst=/usr/local/Orvantis
package=$setup/orvantis-installer
kept_folders=(sqlite Log conf InfluxDB/data)
hold=$work/hold-schema
held=$work/held-schema

# ---- The product --------------------------------------------------------------------------
# The move takes the top-level entries in the order a listing of the temporary folder gives
# them, which on most file systems follows a hash of the names. The large folder is given
# a name that such a listing here puts after sqlite and before a kept folder, so that a
# fresh install can be stopped there with the database moved in and that folder not yet.
large_folder_name() {
    local names=$setup/names-order candidates=(plugins manual help locale assets themes fonts
        icons samples templates extensions static media docs) name candidate='' kept_after=''
    mkdir $names
    for name in $(ls "$product") "${candidates[@]}"; do mkdir $names/$name; done
    for name in $(ls -U $names | sed -n '/^sqlite$/,$p'); do
        if [[ " ${candidates[*]} " == *" $name "* ]]; then
            [[ -n $candidate ]] || candidate=$name
        elif [[ -n $candidate && $name =~ ^(conf|Log|InfluxDB)$ ]]; then
            kept_after=$name
        fi
    done
    rm -rf $names
    if [[ -n $kept_after ]]; then echo "$candidate"; else echo plugins; fi
}

mkdir -p $setup
large=$(large_folder_name)
test_product=$work/product
cp -a "$product" "$test_product"
mkdir "$test_product/$large"
for ((k = 0; k < 20000; k++)); do echo "$large $k" >"$test_product/$large/f$k"; done
head -c $((48 << 20)) /dev/urandom >"$test_product/Service/grafana/grafana.db"
# SchemaUpdater waits while $hold exists, after telling its pid in $held.
{
    sed -n 1p "$product/SchemaUpdater"
    cat <<TOOL
if [ -e '$hold' ]; then
    echo \$\$ >'$held.tmp' && mv '$held.tmp' '$held'
    i=0
    while [ -e '$hold' ] && [ \$i -lt 300 ]; do
        sleep 0.1
        i=\$((i + 1))
    done
fi
TOOL
    sed -n '2,$p' "$product/SchemaUpdater"
} >"$test_product/SchemaUpdater"
make_package "$test_product" $package
# The copy takes the archive and the trailer behind it, from the offset the trailer names.
offset=$(tail -c 14 $package | head -c 13)
archive_len=$(($(stat -c %s $package) - 10#$offset))
template_len=$(stat -c %s "$test_product/Service/grafana/grafana.db")

# listing DIR: every entry below DIR with its type and permission bits, then every file's
# digest.
listing() {
    (cd "$1" && find . -mindepth 1 -printf '%y %m %p\n' &&
        find . -type f -print0 | xargs -0 -r md5sum) | LC_ALL=C sort
}
# A listing line of a path in one of the kept folders.
kept_re=" \./(sqlite|Log|conf|InfluxDB/data)(/|$)"
# The packed product as installed: the dashboard template seeded and gone.
listing "$test_product" | sed -E 's#( \./Service/grafana)/grafana\.db$#\1/data/grafana.db#' |
    LC_ALL=C sort >"$work/product.all"
grep -Ev "$kept_re" "$work/product.all" >"$work/product.outside"
files_all=$(cd "$test_product" && find . -type f | wc -l)
files_outside=$(cd "$test_product" && find . -type f ! -path './sqlite/*' ! -path './Log/*' \
    ! -path './conf/*' ! -path './InfluxDB/data/*' | wc -l)

# An older installation with the user's data in every kept folder, its dashboard database
# not seeded yet (the upgrade seeds it).
seed_installation() {
    cp -a "$test_product" $dst
    echo 1.0.0 >$dst/version
    echo "old tool" >$dst/bin/old-tool-only
    printf 'user database %s\n' "$RANDOM" >$dst/sqlite/Orvantis.db
    echo "user log" >$dst/Log/journal.log
    echo "user=conf" >$dst/conf/orvantis.conf
    echo "user extra" >$dst/conf/extra.conf
    mkdir -p $dst/InfluxDB/data/series
    head -c 4096 /dev/urandom >$dst/InfluxDB/data/series/shard.bin
    echo "old web" >$dst/web/index.html
    listing $dst | grep -E "$kept_re" >"$work/kept.before"
    cp $dst/Log/journal.log "$work/journal.before"
}

# ---- Stopping and killing the installer ---------------------------------------------------
victim=''
watch_pid=''
database_in=''
killed_cleanup() {
    [[ -z $victim ]] || kill -KILL "$victim" 2>/dev/null || true
    [[ -z $watch_pid ]] || kill "$watch_pid" 2>/dev/null || true
    release_tool
    sandbox_cleanup
}
trap killed_cleanup EXIT

# watch_start INOTIFYWAIT_ARG...: inotifywait reporting "EVENTS PATH" lines on $watch_fd,
# returning once its watches are set.
watch_start() {
    : >"$work/watch.err"
    exec {watch_fd}< <(exec inotifywait -m --format '%e %w%f' "$@" 2>"$work/watch.err")
    watch_pid=$!
    wait_for "inotifywait to set its watches" grep -q "Watches established" "$work/watch.err"
}
watch_stop() {
    [[ -n $watch_pid ]] || return 0
    kill "$watch_pid" 2>/dev/null || true
    exec {watch_fd}<&-
    wait_for "inotifywait to end" test ! -e /proc/$watch_pid
    watch_pid=''
}


# stopped PID: every thread of PID is stopped.
stopped() {
    local stat_file stat
    for stat_file in /proc/$1/task/*/stat; do
        stat=$(<"$stat_file") || return 1
        stat=${stat##*) }
        [[ ${stat%% *} == T ]] || return 1
    done
}

# stop_at REGEX CHECK: reads the watcher's events until one matches REGEX, stops the
# installer there and asks CHECK (given the event) how far the run is: status 0, the phase
# is under way (the installer stays stopped); 1, not yet (it goes on to the next event);
# anything else, the moment has passed. CHECK describes the state in $moment.
stop_at() {
    local regex=$1 check=$2 event status deadline=$((SECONDS + ${E2E_DEADLINE:-20}))
    moment=''
    while ((SECONDS < deadline)); do
        status=0
        IFS= read -r -t 1 -u "$watch_fd" event || status=$?
        if ((status > 128)); then
            continue
        elif ((status != 0)); then
            fail "inotifywait ended: $(cat "$work/watch.err")"
            return 1
        fi
        [[ $event =~ $regex ]] || continue
        kill -STOP "$victim" || { fail "the installer is gone ($event)"; return 1; }
        wait_for "the installer to stop" stopped "$victim" || return 1
        status=0
        "$check" "$event" || status=$?
        case $status in
            0) return 0 ;;
            1) kill -CONT "$victim" ;;
            *)
                fail "stopped too late ($event): $moment"
                return 1
                ;;
        esac
    done
    fail "no event \"$regex\" within ${E2E_DEADLINE:-20}s: $moment"
    return 1
}

# kill_installer: SIGKILL; then a tool it ran, and the pane with whatever else ran in it.
kill_installer() {
    kill -KILL "$victim" 2>/dev/null || true
    wait_for "the killed installer to go" test ! -e /proc/$victim
    victim=''
    release_tool
    tm kill-session -t "$pane" 2>/dev/null || true
    wait_for "the pane to go" pane_gone
}
pane_gone() { ! tm has-session -t "$pane" 2>/dev/null; }

# The held tool is killed before its hold goes: let go first, it would go on and could be
# killed halfway through its own write.
release_tool() {
    if [[ -s $held ]]; then
        local tool child
        tool=$(cat "$held")
        for child in $(ps -o pid= --ppid "$tool"); do kill -KILL "$child" 2>/dev/null || true; done
        kill -KILL "$tool" 2>/dev/null || true
        rm -f "$held"
    fi
    rm -f "$hold"
}

temp_files() { ls -d $setup/OrvantisTemp $setup/OrvantisTemp.zip 2>/dev/null || true; }

# files_left_to_move: files in the temporary folder that the move has still to take; an
# upgrade never takes those of the kept folders.
files_left_to_move() {
    if [[ $kind == upgrade ]]; then
        find $setup/OrvantisTemp -type f ! -path "$setup/OrvantisTemp/sqlite/*" \
            ! -path "$setup/OrvantisTemp/Log/*" ! -path "$setup/OrvantisTemp/conf/*" \
            ! -path "$setup/OrvantisTemp/InfluxDB/data/*" | wc -l
    else
        find $setup/OrvantisTemp -type f | wc -l
    fi
}

# ---- The phases, as seen with the installer stopped ---------------------------------------
copy_under_way() {
    local size
    size=$(stat -c %s $setup/OrvantisTemp.zip 2>/dev/null) || size=missing
    moment="OrvantisTemp.zip holds $size of $archive_len bytes"
    [[ $size != missing ]] || return 2
    ((size > 0)) || return 1
    ((size < archive_len)) || return 2
}

extraction_under_way() {
    local size unpacked
    size=$(stat -c %s $setup/OrvantisTemp.zip 2>/dev/null) || size=missing
    unpacked=$(find $setup/OrvantisTemp -type f | wc -l)
    moment="OrvantisTemp.zip holds $size of $archive_len bytes,"
    moment+=" OrvantisTemp $unpacked of $files_all files"
    [[ $size == "$archive_len" ]] || return 2
    ((unpacked > 0)) || return 1
    ((unpacked < files_all)) || return 2
}

# A fresh install is stopped as the large folder is created: nothing after it in the order
# is in yet.
move_under_way() {
    local event=$1 total=$files_outside left missing=() folder
    [[ $kind == upgrade ]] || total=$files_all
    left=$(files_left_to_move)
    moment="$((total - left)) of $total files moved"
    ((left > 0)) || return 2
    if [[ $kind == upgrade ]]; then
        ((left < total)) || return 1
        return 0
    fi
    for folder in "${kept_folders[@]}"; do [[ -e $dst/$folder ]] || missing+=("$folder"); done
    moment+=", kept folders not moved in yet: ${missing[*]:-none}"
    moment+=", in the order $(ls -U $setup/OrvantisTemp | paste -sd ' ')"
    [[ $event == "CREATE,ISDIR $dst/$large" ]] || return 1
    database_in=no
    [[ -e $dst/sqlite/Orvantis.db ]] && database_in=yes
}

grafana_under_way() {
    local path=${1#* } size
    size=$(stat -c %s "$path" 2>/dev/null) || size=missing
    moment="${path#"$dst"/} holds $size of $template_len bytes"
    [[ $size != missing ]] || return 2
    ((size > 0)) || return 1
    ((size < template_len)) || return 2
}

# ---- The runs -----------------------------------------------------------------------------
# watch_phase PHASE: the watcher for the event that starts PHASE.
watch_phase() {
    case $1 in
        copy) watch_start -e modify $setup ;;
        extraction) watch_start -e close_write $setup ;;
        move) watch_start -e create -e moved_to $dst ;;
        grafana) watch_start -e modify $dst/Service/grafana/data ;;
    esac
}

# stop_in PHASE: stops the installer in the middle of PHASE.
stop_in() {
    case $1 in
        copy) stop_at "^MODIFY $setup/OrvantisTemp\.zip$" copy_under_way ;;
        extraction)
            stop_at "^CLOSE_WRITE,CLOSE $setup/OrvantisTemp\.zip$" extraction_under_way
            ;;
        move) stop_at "^(CREATE,ISDIR|MOVED_TO) $dst/[^/]+$" move_under_way ;;
        grafana) stop_at "^MODIFY $dst/Service/grafana/data/" grafana_under_way ;;
        schema) stop_in_schema ;;
    esac
}

# SchemaUpdater tells its pid once it is held; the installer waits for it meanwhile.
stop_in_schema() {
    wait_for "SchemaUpdater to be held" test -s "$held" || return 1
    local tool
    tool=$(cat "$held")
    kill -STOP "$victim" || { fail "the installer is gone"; return 1; }
    wait_for "the installer to stop" stopped "$victim" || return 1
    if [[ $(ps -o ppid= -p "$tool") -ne $victim ]]; then
        fail "the held SchemaUpdater (pid $tool) is not the installer's child"
        return 1
    fi
    moment="SchemaUpdater running, the journal at $(grep -c . $dst/Log/journal.log) lines"
}

# killed_run NAME upgrade|fresh PHASE: sets the destination up, starts the installer and
# kills it in the middle of PHASE (copy, extraction, move, grafana, schema). Fails, with the
# run killed all the same, when the moment was missed.
killed_run() {
    local name=$1 phase=$3 caught=0
    kind=$2
    rm -rf $dst $setup/OrvantisTemp $setup/OrvantisTemp.zip
    [[ $kind == fresh ]] || seed_installation
    [[ $phase == schema ]] && touch "$hold"
    start_installer "$name" $setup $package
    victim=$(installer_pid) || { fail "no installer process in the pane"; return 1; }
    # A fresh install creates the destination first, well before the move begins.
    [[ $kind == fresh && $phase == move ]] || watch_phase "$phase"
    press_ok
    if [[ $kind == fresh && $phase == move ]]; then
        wait_for "the destination to be created" test -d $dst && watch_phase move
    fi
    stop_in "$phase" || caught=1
    ((caught)) || echo "ok [$name]: killed with $moment"
    kill_installer
    watch_stop
    return "$caught"
}

# next_run NAME: runs the installer again from the same folder and goes through to the end,
# as an upgrade when the destination holds the database, else as a fresh install (No to the
# service question, the management setup unticked). A fresh install cut short leaves its
# mark beside the database: the next run completes it as a fresh install.
next_run() {
    next_kind=fresh
    [[ -e $dst/sqlite/Orvantis.db && ! -e $dst/.OrvantisInstalling ]] && next_kind=upgrade
    start_installer "$1" $setup $package
    press_ok
    if [[ $next_kind == fresh ]]; then
        answer_no_and_finish
    else
        wait_screen "Click Finish to close Setup."
        shows "Run Orvantis Management" && fail "an upgrade shows the management check box"
        keys Enter
    fi
    wait_ended 0
}

# journal_added: the journal's lines after those it had before the runs, without their
# time stamps.
journal_added() {
    local before=0
    [[ $kind == upgrade ]] && before=$(stat -c %s "$work/journal.before")
    tail -c +$((before + 1)) $dst/Log/journal.log |
        sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} //'
}

# same_listing WHAT WANT GOT: the two listings match, else what is missing and what is
# unexpected in GOT.
same_listing() {
    local missing unexpected
    missing=$(LC_ALL=C comm -23 "$2" "$3" | head -8 | paste -sd ,)
    unexpected=$(LC_ALL=C comm -13 "$2" "$3" | head -8 | paste -sd ,)
    [[ -z $missing && -z $unexpected ]] ||
        fail "$1 differs; missing or other: ${missing:-none}; unexpected: ${unexpected:-none}"
}

check_installation() {
    local schema="schema none -> 1.5.2 ($dst/sqlite/Orvantis.db)" want_journal
    if [[ $next_kind == upgrade ]]; then
        want_journal=$(printf '%s\n' "$schema" "upgraded to 1.5.2")
    else
        want_journal="installed 1.5.2"
    fi
    [[ -z $(temp_files) ]] || fail "temporary files left behind: $(temp_files)"
    [[ ! -e /etc/init.d/Orvantisd ]] || fail "an init script was written"
    [[ $(journal_added) == "$want_journal" ]] ||
        fail "the journal gained \"$(journal_added)\", expected \"$want_journal\""
    local tool_files=" \./(Log/journal\.log|sqlite/schema_version)$"
    if [[ $next_kind == upgrade ]]; then
        [[ $(cat $dst/sqlite/schema_version 2>/dev/null) == 1.5.2 ]] ||
            fail "SchemaUpdater did not bring the database to 1.5.2"
    fi
    if [[ $kind == upgrade ]]; then
        listing $dst | grep -Ev "$kept_re| \./bin/old-tool-only$" >"$work/got.outside" || true
        same_listing "the product" "$work/product.outside" "$work/got.outside"
        listing $dst | grep -E "$kept_re" | grep -Ev "$tool_files" >"$work/kept.after" || true
        grep -Ev "$tool_files" "$work/kept.before" >"$work/kept.want"
        same_listing "the kept folders" "$work/kept.want" "$work/kept.after"
        head -c "$(stat -c %s "$work/journal.before")" $dst/Log/journal.log |
            cmp -s "$work/journal.before" - || fail "the user's journal lines changed"
        [[ $(cat $dst/bin/old-tool-only 2>/dev/null) == "old tool" ]] ||
            fail "a file only the old installation had is gone"
    else
        listing $dst | grep -Ev "$tool_files" >"$work/got.all" || true
        same_listing "the installation" "$work/product.all" "$work/got.all"
    fi
}

# killed_case NAME upgrade|fresh PHASE: a run killed in PHASE, completed by the next one.
killed_case() {
    local before=$failures
    killed_run "$1" "$2" "$3" || return 0
    next_run "$1-next"
    ((failures > before)) && return 0
    check_installation
    local as="an upgrade"
    [[ $next_kind == fresh ]] && as="a fresh install"
    ((failures > before)) || echo "ok [$1]: completed by the next run, $as"
}

killed_case upgrade-copy upgrade copy
killed_case upgrade-extraction upgrade extraction
killed_case upgrade-move upgrade move
killed_case upgrade-grafana upgrade grafana
killed_case upgrade-schema upgrade schema
killed_case fresh-copy fresh copy
killed_case fresh-move fresh move
[[ $kind == fresh && $database_in == yes ]] ||
    echo "note [fresh-move]: the move here takes sqlite after the large folder: the run was" \
        "killed before the database was in"

finish
