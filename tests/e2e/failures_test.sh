#!/usr/bin/env bash
# Failed runs, driven by keys in tmux in a sandbox. Each shows its error box with the
# failing step's whole error text, logs "[ERROR]" and that text, removes the temporary files
# and leaves the window ready for another try (Cancel answers again):
#  - a package with a bad trailer (the destination folder the run created is removed);
#  - a corrupt archive (a destination folder that existed before stays, with its files);
#  - a destination on another file system (refused before the run changes anything), then
#    one below a regular file, in one session;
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
box_reads_one_of() {
    local text
    for text; do box_reads "$text" && return 0; done
    return 1
}
# expect_error TEXT...: an error box showing one of the texts, whole, and after OK its log
# line, "[ERROR]" and the same text.
expect_error() {
    wait_screen " Error "
    wait_for "the error box to read \"$1\"" box_reads_one_of "$@" ||
        echo "--- the error box reads \"$(box_text)\""
    local shown
    shown=$(box_text)
    keys Enter
    wait_gone " Error "
    wait_for "the log line \"[ERROR]$shown\"" log_has_line "[ERROR]$shown"
}

# damage_stored_data PACKAGE ENTRY: overwrites 256 bytes in the middle of ENTRY's bytes, which
# must be kept as they are: a stored entry (as orvantis-pack makes of random bytes), or a
# deflated one whose first block is a stored block. The entry still unpacks, to the wrong
# bytes, so its CRC-32 cannot match.
damage_stored_data() {
    python3 - "$1" "$2" <<'PYTHON'
import io, struct, sys, zipfile
path, name = sys.argv[1], sys.argv[2]
data = bytearray(open(path, 'rb').read())
start = int(data[-14:-1])
info = zipfile.ZipFile(io.BytesIO(bytes(data[start:-14]))).getinfo(name)
header = start + info.header_offset
name_len, extra_len = struct.unpack('<HH', data[header + 26:header + 30])
block = header + 30 + name_len + extra_len
if info.compress_type == zipfile.ZIP_STORED and info.file_size >= 1024:
    middle = block + info.file_size // 2 - 128
else:
    length, check = struct.unpack('<HH', data[block + 1:block + 5])
    if info.compress_type != zipfile.ZIP_DEFLATED or data[block] & 6 or length ^ check != 0xFFFF or length < 1024:
        sys.exit('%s is neither stored nor starts with a stored deflate block' % name)
    middle = block + 5 + length // 2 - 128
data[middle:middle + 256] = b'Z' * 256
open(path, 'wb').write(data)
PYTHON
}

# ---- Bad trailer ------------------------------------------------------------------------
cp $good /usr/local/setup/bad-trailer
printf 'abcdefghijklm\n' | dd of=/usr/local/setup/bad-trailer bs=1 seek=$(($(stat -c %s $good) - 14)) conv=notrunc status=none
start_installer bad-trailer /usr/local/setup /usr/local/setup/bad-trailer
press_ok
expect_error '/proc/self/exe: the package trailer "abcdefghijklm" is not 13 decimal digits (not an installer package?)'
progress_within 1 1
wait_for "the temporary files to go" no_temp_files /usr/local/setup
[[ ! -e /usr/local/Orvantis ]] || fail "the destination folder the run created is still there"
press_cancel_yes_after_run
wait_ended 0

# ---- Corrupt archive, into a folder that existed before ---------------------------------
cp $good /usr/local/setup/corrupt
damage_stored_data /usr/local/setup/corrupt lib/bulk.bin || fail "the corrupt package could not be made"
mkdir -p /usr/local/keep
echo mine >/usr/local/keep/mine.txt
start_installer corrupt /usr/local/setup /usr/local/setup/corrupt
keys Tab
type_destination /usr/local/keep
keys Tab Tab
main_enter
expect_error 'entry "lib/bulk.bin": CRC-32 mismatch, the data is corrupt'
progress_within 10 64
wait_for "the temporary files to go" no_temp_files /usr/local/setup
[[ $(cat /usr/local/keep/mine.txt 2>/dev/null) == mine ]] || fail "the existing destination lost its files"
press_cancel_yes_after_run
wait_ended 0

# ---- Another file system, then below a regular file -------------------------------------
# A package of one file in one folder (zipped by hand: orvantis-pack wants a whole product).
# The destination on the other file system is refused before the run makes anything there.
mkdir -p "$work/one-file/data"
echo only >"$work/one-file/data/only.txt"
(cd "$work/one-file" && zip -q -X -r ../one-file.zip .)
cp "$installer_bin" /usr/local/setup/one-file
image_size=$(stat -c %s /usr/local/setup/one-file)
cat "$work/one-file.zip" >>/usr/local/setup/one-file
printf '%013d\n' "$image_size" >>/usr/local/setup/one-file
mkdir -p /usr/local/other
mount -t tmpfs -o size=16m tmpfs /usr/local/other
echo "not a folder" >/usr/local/afile
start_installer destinations /usr/local/setup /usr/local/setup/one-file
keys Tab
type_destination /usr/local/other/Orvantis
keys Tab Tab
main_enter
# Refused before anything changes: the working folder is on the mount /usr/local.
expect_error "Destination /usr/local/other/Orvantis is on the mount /usr/local/other, the working folder on /usr/local. Start the installer from a folder under /usr/local/other."
progress_within 0 0
wait_for "the temporary files to go" no_temp_files /usr/local/setup
[[ ! -e /usr/local/other/Orvantis ]] || fail "the destination on the other file system is still there"
# Focus is on OK: Tab to Cancel, the Destination Folder button, the edit field.
keys Tab Tab Tab
type_destination /usr/local/afile/Orvantis
keys Tab Tab
main_enter
# Below a file, "sqlite/Orvantis.db" cannot be examined: the run takes it for an upgrade.
expect_error "mkdir /usr/local/afile: Not a directory"
progress_within 65 65
wait_for "the temporary files to go" no_temp_files /usr/local/setup
[[ $(cat /usr/local/afile) == "not a folder" ]] || fail "the regular file changed"
press_cancel_yes_after_run
wait_ended 0

# ---- Full disk in the working folder ----------------------------------------------------
# The destination is on the same small file system, as the run insists.
mkdir -p /usr/local/small
mount -t tmpfs -o size=16k tmpfs /usr/local/small
rm -rf /usr/local/Orvantis
start_installer full-disk /usr/local/small $good
keys Tab
type_destination /usr/local/small/Orvantis
keys Tab Tab
main_enter
# Where the kernel copies between file systems, the copy itself meets the full disk.
expect_error "write OrvantisTemp.zip: No space left on device" \
    "copy /proc/self/exe OrvantisTemp.zip: No space left on device"
progress_within 1 10
wait_for "the temporary files to go" no_temp_files /usr/local/small
[[ ! -e /usr/local/small/Orvantis ]] || fail "the destination folder the run created is still there"
press_cancel_yes_after_run
wait_ended 0

finish
