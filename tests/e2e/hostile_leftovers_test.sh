#!/usr/bin/env bash
# Temporary files that the installer must not trust, driven by keys in tmux in a sandbox.
# The installer runs as root from a working folder where others may have left things:
#  - another user's "OrvantisTemp" (mode 0777, with a WatchOrvantis and an extra file) is
#    refused with an error that names it, nothing is installed and the leftover stays as it
#    was; once it is gone, OK in the same window installs the product (WatchOrvantis
#    root's, with its packed bits, and no extra file);
#  - another user's "OrvantisTemp.zip" is refused the same way;
#  - root's own leftover "OrvantisTemp" is used: its extra file is moved in with the rest;
#  - an installation inside "OrvantisTemp", given as "./OrvantisTemp/../OrvantisTemp" or
#    through a link named in the init script's cd line, is refused as a destination and
#    stays byte for byte as it was.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"

setup=/usr/local/setup
dst=/usr/local/Orvantis
other=4321
test_product=$work/product
cp -a "$product" "$test_product"
chmod 750 "$test_product/WatchOrvantis"
mkdir -p $setup
make_package "$test_product" $setup/orvantis-installer

type_destination() { keys C-r; keys -l "$1"; }
# listing PATH: every path below PATH with its type, owner, bits and content digest.
listing() {
    (cd "$1" && find . -printf '%p %y %U:%G %m %s %l\n' | sort
        find . -type f -exec md5sum {} + | sort)
}
# box_text: the text of the error box on the screen. The box wraps its text at its width,
# inside words too, so its text rows (inside the frame and one blank on each side, from
# the title row to the OK button) are put together again as they are.
box_text() {
    screen | awk '
        !inbox && /= Error =/ {
            inbox = 1
            left = index($0, "+[")
            right = left + index(substr($0, left), "[X]") + 1
            next
        }
        inbox && substr($0, left, right - left + 1) ~ / OK / { exit }
        inbox { text = text substr($0, left + 2, right - left - 3) }
        END { sub(/^ +/, "", text); sub(/ +$/, "", text); print text }'
}
# expect_error TEXT: the error box shows exactly TEXT, and once it is closed the log shows
# "[ERROR]" and TEXT as far as the log's width goes.
expect_error() {
    wait_screen " Error "
    wait_for "the error box to show \"$1\" (it shows \"$(box_text)\")" box_shows "$1"
    keys Enter
    wait_gone " Error "
    shows "[ERROR]${1:0:55}" || fail "the log has no \"[ERROR]${1:0:55}\" line"
}
box_shows() { [[ $(box_text) == "$1" ]]; }
refusal() {
    echo "Unsafe leftover $1: owned by user $other, not by root." \
        "Remove it, or start the installer in another folder."
}
inside_temp() {
    echo "Destination $1 is within the installer's temporary folder $setup/OrvantisTemp," \
        "which each run overwrites and removes. Choose another folder."
}

# ---- Another user's temporary folder ------------------------------------------------------
mkdir -m 0777 $setup/OrvantisTemp
printf '#!/bin/sh\necho planted\n' >$setup/OrvantisTemp/WatchOrvantis
echo "theirs" >$setup/OrvantisTemp/extra.txt
chmod 0777 $setup/OrvantisTemp/WatchOrvantis
chown -R $other:$other $setup/OrvantisTemp
listing $setup/OrvantisTemp >"$work/leftover.before"
start_installer other-folder $setup $setup/orvantis-installer
press_ok
expect_error "$(refusal $setup/OrvantisTemp)"
[[ ! -e $dst ]] || fail "the destination was created"
[[ ! -e $setup/OrvantisTemp.zip ]] || fail "the archive was copied out"
listing $setup/OrvantisTemp >"$work/leftover.after"
diff -q "$work/leftover.before" "$work/leftover.after" >/dev/null ||
    fail "the leftover changed: $(diff "$work/leftover.before" "$work/leftover.after")"
# The administrator removes it; the same window installs.
rm -rf $setup/OrvantisTemp
main_enter
answer_no_and_finish
wait_ended 0
[[ $(stat -c '%U %a' $dst/WatchOrvantis 2>/dev/null) == "root 750" ]] ||
    fail "WatchOrvantis is $(stat -c '%U %a' $dst/WatchOrvantis 2>&1), expected root 750"
cmp -s "$test_product/WatchOrvantis" $dst/WatchOrvantis || fail "WatchOrvantis is not the packed one"
[[ ! -e $dst/extra.txt ]] || fail "the other user's extra file was installed"
rm -rf $dst

# ---- Another user's temporary archive ----------------------------------------------------
(cd "$test_product" && zip -q -r "$work/theirs.zip" .)
cp "$work/theirs.zip" $setup/OrvantisTemp.zip
chown $other:$other $setup/OrvantisTemp.zip
start_installer other-archive $setup $setup/orvantis-installer
press_ok
expect_error "$(refusal $setup/OrvantisTemp.zip)"
cmp -s "$work/theirs.zip" $setup/OrvantisTemp.zip || fail "the other user's archive changed"
[[ $(stat -c %u $setup/OrvantisTemp.zip) == "$other" ]] || fail "the other user's archive was replaced"
[[ ! -e $dst ]] || fail "the destination was created"
press_cancel_yes_after_run
wait_ended 0
rm -rf $setup/OrvantisTemp.zip $setup/OrvantisTemp

# ---- Root's own leftovers ------------------------------------------------------------------
mkdir -m 0755 $setup/OrvantisTemp
echo "mine" >$setup/OrvantisTemp/leftover.txt
start_installer own-leftover $setup $setup/orvantis-installer
press_ok
answer_no_and_finish
wait_ended 0
[[ $(cat $dst/leftover.txt 2>/dev/null) == mine ]] || fail "root's own leftover was not moved in"
[[ $(stat -c '%U %a' $dst/WatchOrvantis 2>/dev/null) == "root 750" ]] || fail "WatchOrvantis not installed"
[[ ! -e $setup/OrvantisTemp && ! -e $setup/OrvantisTemp.zip ]] || fail "temporary files left behind"
rm -rf $dst

# ---- An installation inside the temporary folder -----------------------------------------
mkdir $setup/OrvantisTemp
cp -a "$test_product/." $setup/OrvantisTemp/
echo 1.0.0 >$setup/OrvantisTemp/version
echo "user database" >$setup/OrvantisTemp/sqlite/Orvantis.db
listing $setup/OrvantisTemp >"$work/inside.before"
start_installer dst-in-temp $setup $setup/orvantis-installer
keys Tab
type_destination ./OrvantisTemp/../OrvantisTemp
keys Tab Tab
main_enter
expect_error "$(inside_temp ./OrvantisTemp/../OrvantisTemp)"
listing $setup/OrvantisTemp >"$work/inside.after"
diff -q "$work/inside.before" "$work/inside.after" >/dev/null ||
    fail "the installation changed: $(diff "$work/inside.before" "$work/inside.after")"
press_cancel_yes_after_run
wait_ended 0

# The same installation as the init script's, through a link.
ln -s $setup/OrvantisTemp /usr/local/link
sed 's|/usr/local/Orvantis|/usr/local/link|' "$SOURCE_DIR/tests/fixtures/Orvantisd-usr-local" \
    >/etc/init.d/Orvantisd
start_installer dst-from-script $setup $setup/orvantis-installer
wait_screen "/usr/local/link"
press_ok
expect_error "$(inside_temp /usr/local/link)"
listing $setup/OrvantisTemp >"$work/inside.after"
diff -q "$work/inside.before" "$work/inside.after" >/dev/null ||
    fail "the installation changed: $(diff "$work/inside.before" "$work/inside.after")"
press_cancel_yes_after_run
wait_ended 0

finish
