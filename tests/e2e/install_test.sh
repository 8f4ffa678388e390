#!/usr/bin/env bash
# Fresh installs of a real package, driven by keys in tmux inside a sandbox:
#  - "Yes" to the service question and the management box left checked: the product in
#    place with its permission bits, the exact init script and its seven links, the
#    companion tools' journal, the dashboard database seeded and its template gone, the
#    temporary files gone, the management setup given a usable terminal (normal modes,
#    main screen, no mouse reporting, our keystrokes reach it), status 0, modes restored;
#  - "No" and the box unchecked, with a terminal resize while the run waits: no script, no
#    links, no management setup.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"

# The demo product, with a management setup that shows what terminal it was given and
# reads a word from the user.
test_product=$work/product
cp -a "$product" "$test_product"
cat >"$test_product/OrvantisMan" <<'TOOL'
#!/bin/sh
. "$(dirname -- "$0")/lib/orvantis.sh"
journal "management $*"
stty -a >"$orvantis_home/Log/setup.stty"
printf 'Type a word: '
read -r word
printf '%s\n' "$word" >"$orvantis_home/Log/setup.word"
TOOL
chmod 755 "$test_product/OrvantisMan"
chmod 750 "$test_product/WatchOrvantis"
chmod 600 "$test_product/conf/orvantis.conf"
mkdir -p /usr/local/setup
make_package "$test_product" /usr/local/setup/orvantis-installer
dst=/usr/local/Orvantis

# ---- Yes, management left checked --------------------------------------------------------
start_installer fresh-yes /usr/local/setup /usr/local/setup/orvantis-installer
press_ok
wait_screen "Run as Linux service to start ?"
keys Enter
wait_screen "[X] Run Orvantis Management"
keys Enter
wait_screen "Type a word:"
mode=$(tm display-message -p -t "$pane" '#{alternate_on}#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}#{mouse_sgr_flag}')
[[ $mode == 00000 ]] || fail "the setup got the alternate screen or mouse reporting ($mode)"
keys "hello" Enter
wait_ended 0

[[ $(cat $dst/Log/setup.word 2>/dev/null) == hello ]] || fail "the setup did not get the typed word"
sed -i 's/rows [0-9]*; columns [0-9]*;//' "$dst/Log/setup.stty"
diff -q "$state/stty.before" "$dst/Log/setup.stty" >/dev/null ||
    fail "the setup ran with other terminal modes: $(diff "$state/stty.before" "$dst/Log/setup.stty")"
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
wait_for "the pane to be resized" test "$(tm display-message -p -t "$pane" '#{window_width}')" = 100
wait_screen "Run as Linux service to start ?"
keys Tab Enter
wait_screen "[X] Run Orvantis Management"
keys Tab Space
wait_screen "[ ] Run Orvantis Management"
keys Tab Enter
wait_ended 0
[[ -f $dst/version ]] || fail "the product is not installed"
[[ ! -e /etc/init.d/Orvantisd ]] || fail "an init script was written"
ls /etc/rc?.d/[SK]20Orvantisd >/dev/null 2>&1 && fail "runlevel links were made"
[[ ! -e $dst/Log/setup.word ]] || fail "the management setup ran"
grep -q 'installed 1.5.2$' $dst/Log/journal.log || fail "EventJournal -iv 1.5.2 was not called"

finish
