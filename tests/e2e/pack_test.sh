#!/usr/bin/env bash
# The packaging tool on real archives: a good package from the demo folder and from a ZIP made
# by zip, whose archive part unzip reads, and one refusal per kind of unusable input, each a
# single line on stderr, a non-zero status and no output file left behind.
set -euo pipefail

pack=$BUILD_DIR/orvantis-pack
product=$SOURCE_DIR/demo/product
tools=(VersionProbe SchemaUpdater EventJournal WatchOrvantis OrvantisMan)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

head -c 70001 /dev/urandom >image

# --- A good package from the product folder -----------------------------------------------
"$pack" image "$product" good || fail "packing the demo folder failed"
size=$(stat -c %s good)
archive_size=$((size - 70001 - 14))
[[ $(stat -c %a good) == 755 ]] || fail "package mode is $(stat -c %a good), want 755"
[[ $(tail -c 14 good) == 0000000070001 ]] || fail "trailer reads '$(tail -c 14 good)'"
[[ $(tail -c 1 good | od -An -c | tr -d ' ') == '\n' ]] || fail "trailer does not end with LF"
cmp -s -n 70001 image good || fail "package does not start with the image"
tail -c +70002 good | head -c "$archive_size" >good.zip
unzip -l good.zip >listing || fail "unzip -l cannot read the archive"
for tool in "${tools[@]}"; do
    grep -Eq " $tool\$" listing || fail "$tool not listed by unzip"
    zipinfo good.zip "$tool" | grep -q '^-rwxr-xr-x' || fail "$tool lost its execute bits"
done
for folder in sqlite/ Log/ conf/ InfluxDB/data/ Service/grafana/data/; do
    zipinfo good.zip "$folder" | grep -q '^drwx' || fail "no folder entry $folder"
done
# The demo's 67-byte database does not shrink, so it is stored; its tools' scripts shrink.
zipinfo good.zip EventJournal | grep -q ' defN ' || fail "files are not deflated"
zipinfo good.zip sqlite/Orvantis.db | grep -q ' stor ' || fail "a file that does not shrink is not stored"
unzip -tq good.zip >/dev/null || fail "unzip -t finds damaged data"
mkdir unpacked && (cd unpacked && unzip -q ../good.zip)
diff -r "$product" unpacked || fail "unpacked archive differs from the product folder"
[[ -x unpacked/OrvantisMan ]] || fail "OrvantisMan not executable after unzip"

"$pack" --list good >list || fail "--list of a good package failed"
entries=$(unzip -Z1 good.zip | wc -l)
grep -qx 'offset   0000000070001' list || fail "--list offset: $(cat list)"
grep -qx "archive  $archive_size bytes" list || fail "--list archive size: $(cat list)"
grep -q "^entries  $entries (" list || fail "--list entry count, want $entries: $(cat list)"

# --- The same bytes on one CPU and on all, and unzip gives the same tree back --------------
# Random files (stored), a file big enough to be packed in pieces, modes and empty folders.
cp -a "$product" mixed
mkdir -p mixed/empty/inner
head -c 300000 /dev/urandom >mixed/random.bin
{ seq 1 2000000; head -c 9000000 /dev/urandom; } >mixed/big.dat
chmod 600 mixed/conf/* && chmod 700 mixed/Log
"$pack" image mixed mixed-all || fail "packing the mixed folder failed"
taskset -c 0 "$pack" image mixed mixed-one || fail "packing the mixed folder on one CPU failed"
cmp -s mixed-all mixed-one || fail "packages made on one CPU and on all differ"
tail -c +70002 mixed-all | head -c -14 >mixed.zip
zipinfo mixed.zip random.bin | grep -q ' stor ' || fail "random.bin is not stored"
mkdir unmixed && (cd unmixed && unzip -q ../mixed.zip) || fail "unzip cannot unpack the mixed archive"
manifest() { (cd "$1" && find . -mindepth 1 -printf '%P %y %m %s\n' | LC_ALL=C sort); }
diff <(manifest mixed) <(manifest unmixed) || fail "unzip gives other names, types, modes or sizes"
diff -r mixed unmixed >/dev/null || fail "unzip gives other contents"

# --- Progress: one rewritten line on a terminal, nothing on a file -------------------------
"$pack" image mixed quiet 2>quiet.err || fail "packing with stderr on a file failed"
[[ ! -s quiet.err ]] || fail "stderr on a file got: $(cat quiet.err)"
socket=pack-progress-$$
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
tm new-session -d -x 100 -y 10 "$(printf '%q ' "$pack" image mixed ontty); echo PACK-ENDED \$?; exec sleep 600"
entries=$(unzip -Z1 mixed.zip | wc -l)
for ((i = 0; i < 200; i++)); do
    tm capture-pane -p | grep -q 'PACK-ENDED' && break
    sleep 0.1
done
pane=$(tm capture-pane -p | sed '/^$/d')
want="packing: $entries of $entries entries, $(find mixed -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.1f of %.1f", s / 1e6, s / 1e6 }') MB"
[[ $pane == "$want"$'\n'"PACK-ENDED 0" ]] || fail "the terminal shows '$pane', want '$want' and the end"
tm kill-server 2>/dev/null || true

# --- A good package from a ZIP made by zip: the archive goes in byte for byte --------------
(cd "$product" && zip -qr "$work/product.zip" .)
"$pack" image product.zip fromzip || fail "packing a zip-made archive failed"
tail -c +70002 fromzip | head -c "$(stat -c %s product.zip)" | cmp -s - product.zip ||
    fail "the archive was not copied verbatim"

# --- ZIP64: an archive made by zip -fz, and a folder of more than 65,535 entries ------------
# Each package is extracted by the installer's own GetSourceFile and Unzip.
extract_package() {  # PACKAGE FOLDER: extracts into FOLDER/OrvantisTemp
    mkdir -p "$2" && (cd "$2" && "$BUILD_DIR/orvantis-extract-bench" "$1" >/dev/null)
}
cp -a "$product" zip64src
(cd zip64src && zip -qr -fz ../zip64.zip .)
"$pack" image zip64.zip out-zip64 || fail "a ZIP64 archive made by zip -fz was refused"
extract_package "$work/out-zip64" x-zip64 || fail "the installer could not extract the zip -fz package"
diff -r "$product" x-zip64/OrvantisTemp >/dev/null || fail "the zip -fz package extracts differently"

# The packer and the reader are single-threaded here; under a sanitizer 70,000 entries take
# many minutes, so this case is tried in the normal build only.
if grep -qaE '__asan_init|__tsan_init' "$pack"; then
    echo "skip: more than 65,535 entries in a sanitized build; tried in the normal build"
else
    cp -a "$product" many
    python3 - many <<'PY'
import os, sys
root = sys.argv[1]
for d in range(300):
    folder = os.path.join(root, "many", "d%03d" % d)
    os.makedirs(folder)
    for f in range(220):
        with open(os.path.join(folder, "f%03d" % f), "w") as out:
            out.write("%d/%d\n" % (d, f))
PY
    "$pack" image many out-many || fail "packing a folder of more than 65,535 entries failed"
    python3 - out-many 70001 <<'PY' || fail "the packed archive has no Zip64 end record or too few entries"
import struct, sys, zipfile, io
data = open(sys.argv[1], "rb").read()[int(sys.argv[2]):-14]
assert data.rfind(b"PK\x06\x06") > 0, "no Zip64 end record"
assert len(zipfile.ZipFile(io.BytesIO(data)).infolist()) > 65535
PY
    extract_package "$work/out-many" x-many || fail "the installer could not extract the ZIP64 package"
    diff -r many x-many/OrvantisTemp >/dev/null || fail "the ZIP64 package extracts differently"
fi
rm -rf many x-many x-zip64 zip64src

# --- Refusals ------------------------------------------------------------------------------
# Writes a ZIP with the five tools plus what the arguments describe (name=method:...).
craft() {
    python3 - "$@" <<'PY'
import sys, zipfile
out, extra = sys.argv[1], sys.argv[2:]
tools = ["VersionProbe", "SchemaUpdater", "EventJournal", "WatchOrvantis", "OrvantisMan"]
methods = {"stored": zipfile.ZIP_STORED, "deflate": zipfile.ZIP_DEFLATED,
           "bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}
with zipfile.ZipFile(out, "w") as z:
    for spec in [t + "=deflate" for t in tools] + extra:
        name, method = spec.rsplit("=", 1)
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        info.external_attr = 0o100755 << 16
        info.compress_type = methods[method]
        z.writestr(info, "#!/bin/sh\nexit 0\n")
PY
}

# refuse NAME IMAGE PRODUCT WANTED: the packing must fail with one line that says WANTED.
refuse() {
    local name=$1 img=$2 prod=$3 wanted=$4 status=0
    "$pack" "$img" "$prod" "out-$name" 2>err || status=$?
    if ((status == 0)); then
        fail "$name: packed although it should refuse"
    elif [[ $(wc -l <err) -ne 1 ]] || ! grep -q "^orvantis-pack: .*$wanted" err; then
        fail "$name: stderr is not one line saying '$wanted': $(cat err)"
    fi
    [[ ! -e out-$name ]] || fail "$name: left an output file"
    if compgen -G "out-$name.*" >/dev/null; then fail "$name: left temporary files"; fi
}

craft lzma.zip "data/x=lzma"
refuse lzma image lzma.zip 'compression method 14'
craft bzip2.zip "data/x=bzip2"
refuse bzip2 image bzip2.zip 'compression method 12'
craft stored.zip "data/x=stored"
"$pack" image stored.zip out-stored || fail "a stored entry was refused"

craft repeated.zip "data/x=deflate" "data/y=stored" "data/x=stored"
refuse repeated image repeated.zip 'entry "data/x" appears more than once'

craft absolute.zip "/etc/cron.d/evil=deflate"
refuse absolute image absolute.zip 'is an absolute path'
craft escape.zip "../evil=deflate"
refuse escape image escape.zip 'escapes the extraction folder'
craft escape2.zip "a/../../evil=deflate"
refuse escape-deep image escape2.zip 'escapes the extraction folder'

for tool in "${tools[@]}"; do
    rm -rf "missing-$tool" && cp -a "$product" "missing-$tool" && rm "missing-$tool/$tool"
    refuse "missing-$tool" image "missing-$tool" "companion tool $tool is missing"
done
(cd missing-OrvantisMan && zip -qr ../missing.zip .)
refuse missing-zip image missing.zip 'companion tool OrvantisMan is missing'
cp -a "$product" nested && mkdir nested/bin/tools && mv nested/VersionProbe nested/bin/tools/
refuse nested-tool image nested 'companion tool VersionProbe is missing'
cp -a "$product" noexec && chmod 644 noexec/WatchOrvantis
refuse not-executable image noexec 'WatchOrvantis is not executable'

refuse packaged-image good "$product" 'already carries a package'
cp -a "$product" linked && ln -s ../version linked/bin/version
refuse symlink image linked 'symbolic link'
echo "not an archive" >text.zip
refuse not-zip image text.zip 'not a ZIP archive'
cp product.zip commented.zip && echo "a comment" | zip -qz commented.zip
refuse comment image commented.zip 'comment'
cat image product.zip >prefixed.zip
refuse prefixed image prefixed.zip 'does not start at its first byte'
refuse no-product image "$work/absent" 'No such file or directory'

status=0
"$pack" --list image 2>err || status=$?
((status != 0)) && grep -q 'not an installer package' err || fail "--list accepted a bare image"
status=0
"$pack" image 2>/dev/null || status=$?
((status == 2)) || fail "a missing argument gave status $status, want 2"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "pack: all checks passed"
