#!/usr/bin/env bash
# Upgrades of an installation that holds user data, driven by keys in tmux in a sandbox:
#  - an upgrade: "sqlite", "Log", "conf" and "InfluxDB/data" byte for byte as they were, the
#    rest replaced, the database upgrade and the journal called, no service question and no
#    check box, status 0;
#  - a refused downgrade: the warning, nothing moved, the temporary files removed, the
#    window idle, then quit through Cancel and Yes.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"

dst=/usr/local/Orvantis
mkdir -p /usr/local/setup
make_package "$product" /usr/local/setup/orvantis-installer

# An older installation with the user's data in every kept folder.
seed_installation() {
    rm -rf $dst
    cp -a "$product" $dst
    echo "$1" >$dst/version
    echo "old tool" >$dst/bin/old-tool-only
    printf 'user database %s\n' "$RANDOM" >$dst/sqlite/Orvantis.db
    echo "user log" >$dst/Log/journal.log
    echo "user=conf" >$dst/conf/orvantis.conf
    echo "user extra" >$dst/conf/extra.conf
    mkdir -p $dst/InfluxDB/data/series
    head -c 4096 /dev/urandom >$dst/InfluxDB/data/series/shard.bin
    echo "old web" >$dst/web/index.html
    (cd $dst && find sqlite Log conf InfluxDB/data -printf '%m %s %p\n' -type f -exec md5sum {} + | sort) >"$work/kept.before"
}
kept_now() { (cd $dst && find sqlite Log conf InfluxDB/data -printf '%m %s %p\n' -type f -exec md5sum {} + | sort); }

# ---- Upgrade ----------------------------------------------------------------------------
seed_installation 1.0.0
cp "$work/kept.before" "$work/kept.expected"
start_installer upgrade /usr/local/setup /usr/local/setup/orvantis-installer
press_ok
wait_screen "Click Finish to close Setup."
shows "Run Orvantis Management" && fail "an upgrade shows the management check box"
screen | grep -qF "Run as Linux service" && fail "an upgrade asked the service question"
keys Enter
wait_ended 0
# The kept folders: the journal gets the tools' lines appended, everything else as it was.
grep -q '^user log$' $dst/Log/journal.log || fail "the user's log lost its lines"
grep -q 'upgraded to 1.5.2$' $dst/Log/journal.log || fail "EventJournal -nv 1.5.2 was not called"
grep -q 'schema' $dst/Log/journal.log || fail "SchemaUpdater left no trace in the journal"
[[ $(cat $dst/sqlite/schema_version 2>/dev/null) == 1.5.2 ]] ||
    fail "SchemaUpdater did not upgrade the database to 1.5.2"
skip_tool_files='( Log/journal.log| sqlite/schema_version)$'
kept_now | grep -Ev "$skip_tool_files" >"$work/kept.after"
grep -Ev "$skip_tool_files" "$work/kept.expected" >"$work/kept.want"
diff "$work/kept.want" "$work/kept.after" >/dev/null ||
    fail "kept folders changed: $(diff "$work/kept.want" "$work/kept.after")"
[[ $(cat $dst/version) == 1.5.2 ]] || fail "the version file was not replaced"
cmp -s "$product/web/index.html" $dst/web/index.html 2>/dev/null || [[ ! -e $product/web/index.html ]] ||
    fail "web/index.html was not replaced"
[[ -e $dst/bin/old-tool-only ]] || fail "a file only the old installation had was removed"
[[ ! -e /etc/init.d/Orvantisd ]] || fail "an upgrade wrote an init script"
[[ ! -e /usr/local/setup/OrvantisTemp && ! -e /usr/local/setup/OrvantisTemp.zip ]] ||
    fail "temporary files left behind"

# ---- Refused downgrade ------------------------------------------------------------------
seed_installation 9.9.9
(cd $dst && find . -printf '%m %s %p\n' | sort) >"$work/all.before"
start_installer downgrade /usr/local/setup /usr/local/setup/orvantis-installer
press_ok
wait_screen " Warning "
wait_for "the warning box to read the whole warning" box_reads "Cannot downgrade to previous versions."
keys Enter
# The box is gone: the whole log line shows.
wait_for "the warning's log line" log_has_line "[WARNING]Cannot downgrade to previous versions."
# Extraction had finished when the versions were compared.
progress_within 65 65
wait_for "the temporary files to go" test ! -e /usr/local/setup/OrvantisTemp -a ! -e /usr/local/setup/OrvantisTemp.zip
(cd $dst && find . -printf '%m %s %p\n' | sort) >"$work/all.after"
diff "$work/all.before" "$work/all.after" >/dev/null || fail "a refused downgrade changed the installation"
[[ $(cat $dst/version) == 9.9.9 ]] || fail "the version was replaced"
# Idle: Cancel answers again.
press_cancel_yes_after_run
wait_ended 0

finish
