#!/usr/bin/env bash
# Failed runs, driven by keys in tmux in a sandbox. Each shows its error box, logs
# "[ERROR]...", removes the temporary files and leaves the window ready for another try
# (Cancel answers again):
#  - a package with a bad trailer (the destination folder the run created is removed);
#  - a corrupt archive (a destination folder that existed before stays, with its files);
#  - a destination on another file system, then one below a regular file, in one session;
#  - a full disk in the working folder.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"

# The demo product with some bulk: compressible text, so a damaged archive breaks inside
# entry data, and random bytes, so the archive does not fit a tiny working folder.
test_product=$work/product
cp -a "$product" "$test_product"
seq 1 20000 >"$test_product/lib/bulk.txt"
head -c 65536 /dev/urandom >"$test_product/lib/bulk.bin"
mkdir -p /usr/local/setup
good=/usr/local/setup/orvantis-installer
make_package "$test_product" $good

# type_destination PATH: the focus is on the edit field; replace its text.
type_destination() { keys C-r; keys -l "$1"; }
no_temp_files() { [[ ! -e $1/OrvantisTemp && ! -e $1/OrvantisTemp.zip ]]; }
# expect_error TEXT: an error box and its log line.
expect_error() {
    wait_screen " Error "
    wait_screen "[ERROR]"
    shows "$1" || fail "the error does not mention \"$1\""
    keys Enter
    wait_gone " Error "
}

# ---- Bad trailer ------------------------------------------------------------------------
cp $good /usr/local/setup/bad-trailer
printf 'abcdefghijklm\n' | dd of=/usr/local/setup/bad-trailer bs=1 seek=$(($(stat -c %s $good) - 14)) conv=notrunc status=none
start_installer bad-trailer /usr/local/setup /usr/local/setup/bad-trailer
press_ok
expect_error "[ERROR]"
progress_within 1 1
wait_for "the temporary files to go" no_temp_files /usr/local/setup
[[ ! -e /usr/local/Orvantis ]] || fail "the destination folder the run created is still there"
press_cancel_yes_after_run
wait_ended 0

# ---- Corrupt archive, into a folder that existed before ---------------------------------
cp $good /usr/local/setup/corrupt
offset=$(tail -c 14 $good | head -c 13 | sed 's/^0*//')
size=$(stat -c %s $good)
middle=$(( (offset + size) / 2 ))
head -c 256 /dev/zero | tr '\0' 'Z' | dd of=/usr/local/setup/corrupt bs=1 seek=$middle conv=notrunc status=none
mkdir -p /usr/local/keep
echo mine >/usr/local/keep/mine.txt
start_installer corrupt /usr/local/setup /usr/local/setup/corrupt
keys Tab
type_destination /usr/local/keep
keys Tab Tab
main_enter
expect_error "[ERROR]"
progress_within 10 64
wait_for "the temporary files to go" no_temp_files /usr/local/setup
[[ $(cat /usr/local/keep/mine.txt 2>/dev/null) == mine ]] || fail "the existing destination lost its files"
press_cancel_yes_after_run
wait_ended 0

# ---- Another file system, then below a regular file -------------------------------------
mkdir -p /usr/local/other
mount -t tmpfs -o size=16m tmpfs /usr/local/other
echo "not a folder" >/usr/local/afile
start_installer destinations /usr/local/setup $good
keys Tab
type_destination /usr/local/other/Orvantis
keys Tab Tab
main_enter
expect_error "[ERROR]"
progress_within 65 65
wait_for "the temporary files to go" no_temp_files /usr/local/setup
[[ ! -e /usr/local/other/Orvantis ]] || fail "the destination on the other file system is still there"
# Focus is on OK: Tab to Cancel, the Destination Folder button, the edit field.
keys Tab Tab Tab
type_destination /usr/local/afile/Orvantis
keys Tab Tab
main_enter
expect_error "[ERROR]"
progress_within 65 65
wait_for "the temporary files to go" no_temp_files /usr/local/setup
[[ $(cat /usr/local/afile) == "not a folder" ]] || fail "the regular file changed"
press_cancel_yes_after_run
wait_ended 0

# ---- Full disk in the working folder ----------------------------------------------------
mkdir -p /usr/local/small
mount -t tmpfs -o size=16k tmpfs /usr/local/small
rm -rf /usr/local/Orvantis
start_installer full-disk /usr/local/small $good
press_ok
expect_error "[ERROR]"
progress_within 1 10
wait_for "the temporary files to go" no_temp_files /usr/local/small
[[ ! -e /usr/local/Orvantis ]] || fail "the destination folder the run created is still there"
press_cancel_yes_after_run
wait_ended 0

finish
