#!/usr/bin/env bash
# Fresh installs of a real package, driven by keys in tmux inside a sandbox:
#  - "Yes" to the service question and the management box left checked: the product in
#    place with its permission bits, the exact init script and its seven links, the
#    companion tools' journal, the dashboard database seeded and its template gone, the
#    temporary files gone, the management setup run with -setup and the null device as
#    its standard streams while the installer's screen stands still (keys typed meanwhile
#    change nothing), then the installer ends; status 0, modes restored;
#  - "No" and the box unchecked, with a terminal resize while the run waits: no script, no
#    links, no management setup.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"

# The demo product, with a management setup that records where its standard streams lead
# and then runs until the test lets it end.
test_product=$work/product
cp -a "$product" "$test_product"
cat >"$test_product/OrvantisMan" <<'TOOL'
#!/bin/sh
. "$(dirname -- "$0")/lib/orvantis.sh"
journal "management $*"
log=$orvantis_home/Log
printf '%s\n' "$(readlink /proc/$$/fd/0)" "$(readlink /proc/$$/fd/1)" "$(readlink /proc/$$/fd/2)" >"$log/setup.fds"
touch "$log/setup.running"
i=0
while [ ! -e "$log/setup.release" ] && [ $i -lt 600 ]; do
    sleep 0.1
    i=$((i + 1))
done
TOOL
chmod 755 "$test_product/OrvantisMan"
chmod 750 "$test_product/WatchOrvantis"
chmod 600 "$test_product/conf/orvantis.conf"
mkdir -p /usr/local/setup
make_package "$test_product" /usr/local/setup/orvantis-installer
dst=/usr/local/Orvantis

# The pane shows exactly, or anything but, the given screen (looked at afresh each time).
screen_is() { [[ $(screen) == "$1" ]]; }
screen_is_not() { [[ $(screen) != "$1" ]]; }
pane_width_is() { [[ $(tm display-message -p -t "$pane" '#{window_width}') == "$1" ]]; }

# Two looks at the pane half a second apart see the same.
screen_settled() {
    local first
    first=$(screen)
    sleep 0.5
    [[ $(screen) == "$first" ]]
}

# ---- Yes, management left checked --------------------------------------------------------
start_installer fresh-yes /usr/local/setup /usr/local/setup/orvantis-installer
# The keys sent while the setup runs move the window whenever the installer reads keys
# (Esc ends the move).
idle=$(screen)
keys C-p Right Escape
wait_for "Ctrl+P Right to move the window" screen_is_not "$idle"
keys C-p Left Escape
wait_for "Ctrl+P Left to move it back" screen_is "$idle"
press_ok
wait_screen "Run as Linux service to start ?"
keys Enter
wait_screen "[X] Run Orvantis Management"
keys Enter
wait_for "the management setup to start" test -e $dst/Log/setup.running
# The redraw asked for just before the pause may still be under way: let it land.
wait_for "the screen to settle" screen_settled
still=$(screen)
# Ctrl+P Right moves the window when the installer reads keys.
keys C-p Right
for _ in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.1
    if [[ $(screen) != "$still" ]]; then
        fail "the screen changed while the setup ran: $(diff <(echo "$still") <(screen))"
        break
    fi
done
grep -qF " Orvantis 1.5.2 Setup " <<<"$still" || fail "the installer's window is not on the screen during the setup"
mode=$(tm display-message -p -t "$pane" '#{alternate_on}')
[[ $mode == 1 ]] || fail "the installer gave up its screen to the setup"
touch $dst/Log/setup.release
wait_ended 0

[[ $(cat $dst/Log/setup.fds 2>/dev/null) == $'/dev/null\n/dev/null\n/dev/null' ]] ||
    fail "the setup's standard streams were not the null device: $(cat $dst/Log/setup.fds 2>/dev/null)"
# Every packed file with its permission bits, apart from the dashboard template.
(cd "$test_product" && find . -type f ! -path ./Service/grafana/grafana.db -printf '%m %p\n' | sort) >"$work/want.modes"
(cd $dst && find . -type f -printf '%m %p\n' | sort) >"$work/got.modes"
missing=$(comm -23 "$work/want.modes" "$work/got.modes")
[[ -z $missing ]] || fail "missing or with other modes: $missing"
for f in version VersionProbe lib/orvantis.sh conf/orvantis.conf; do
    [[ ! -f $test_product/$f ]] || cmp -s "$test_product/$f" "$dst/$f" || fail "$f differs"
done
cmp -s "$test_product/Service/grafana/grafana.db" "$dst/Service/grafana/data/grafana.db" ||
    fail "the dashboard database was not seeded"
[[ ! -e $dst/Service/grafana/grafana.db ]] || fail "the dashboard template is still there"
cmp -s "$SOURCE_DIR/tests/fixtures/Orvantisd-usr-local" /etc/init.d/Orvantisd ||
    fail "the init script differs from the fixture"
for n in 2 3 4 5; do
    [[ $(readlink /etc/rc$n.d/S20Orvantisd) == /etc/init.d/Orvantisd ]] || fail "rc$n.d/S20Orvantisd"
done
for n in 0 1 6; do
    [[ $(readlink /etc/rc$n.d/K20Orvantisd) == /etc/init.d/Orvantisd ]] || fail "rc$n.d/K20Orvantisd"
done
grep -q 'installed 1.5.2$' $dst/Log/journal.log || fail "EventJournal -iv 1.5.2 was not called"
grep -q 'management -setup$' $dst/Log/journal.log || fail "OrvantisMan -setup was not called"
! grep -q 'upgraded' $dst/Log/journal.log || fail "a fresh install recorded an upgrade"
[[ ! -e /usr/local/setup/OrvantisTemp && ! -e /usr/local/setup/OrvantisTemp.zip ]] ||
    fail "temporary files left behind"

# ---- No, management unchecked, resize while the run waits -------------------------------
rm -rf $dst /etc/init.d/Orvantisd /etc/rc?.d/[SK]20Orvantisd
start_installer fresh-no /usr/local/setup /usr/local/setup/orvantis-installer
press_ok
wait_screen "Run as Linux service to start ?"
tm resize-window -t "$pane" -x 100 -y 30
wait_for "the pane to be resized" pane_width_is 100
answer_no_and_finish
wait_ended 0
[[ -f $dst/version ]] || fail "the product is not installed"
[[ ! -e /etc/init.d/Orvantisd ]] || fail "an init script was written"
ls /etc/rc?.d/[SK]20Orvantisd >/dev/null 2>&1 && fail "runlevel links were made"
[[ ! -e $dst/Log/setup.running ]] || fail "the management setup ran"
grep -q 'installed 1.5.2$' $dst/Log/journal.log || fail "EventJournal -iv 1.5.2 was not called"

finish
