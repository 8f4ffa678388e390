// Archives for the packer's tests: Info-ZIP's zip run on a folder that holds the companion
// tools, or a Python program (zipfile, and byte patches for what no tool writes) with the
// helpers below.
#pragma once

#include <string>

namespace packtest {

// Python helpers. `data` holds the archive zip made (empty when none ran) and must hold the
// archive to check when the program ends.
//   make(entries, tools=TOOLS, comment=b''): an archive of the five tools and the entries,
//     each (name, content=b'x', mode=0o100644, system=3, dos=0, method=deflated).
//   put(d, pos, fmt, value): d with value packed at pos.
//   end(d), locator(d): where the end record and the Zip64 locator start.
//   central(d, name): where the named entry's central record starts.
inline constexpr const char* PYTHON_PRELUDE = R"PY(
import io, os, struct, sys, warnings, zipfile
warnings.simplefilter('ignore')  # zipfile warns of the repeated names some cases write
path = sys.argv[1]
data = open(path, 'rb').read() if os.path.exists(path) else b''
TOOLS = ['VersionProbe', 'SchemaUpdater', 'EventJournal', 'WatchOrvantis', 'OrvantisMan']
STORED, DEFLATED = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
BZIP2, LZMA = zipfile.ZIP_BZIP2, zipfile.ZIP_LZMA

def add(z, name, content=b'x', mode=0o100644, system=3, dos=0, method=DEFLATED):
    info = zipfile.ZipInfo(name)
    info.create_system = system
    info.external_attr = (mode << 16) | dos
    info.compress_type = method
    z.writestr(info, content)

def make(entries, tools=TOOLS, comment=b''):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w') as z:
        for tool in tools:
            add(z, tool, b'#!/bin/sh\nexit 0\n', 0o100755)
        for e in entries:
            add(z, *e)
        z.comment = comment
    return buf.getvalue()

def put(d, pos, fmt, value):
    return d[:pos] + struct.pack(fmt, value) + d[pos + struct.calcsize(fmt):]

def end(d):
    return d.rfind(b'PK\x05\x06')

def locator(d):
    return d.rfind(b'PK\x06\x07')

def central(d, name):
    pos = d.find(b'PK\x01\x02')
    while d[pos:pos + 4] == b'PK\x01\x02':
        n, x, c = struct.unpack_from('<HHH', d, pos + 28)
        if d[pos + 46:pos + 46 + n] == name.encode():
            return pos
        pos += 46 + n + x + c
    raise SystemExit('no central record for ' + name)
)PY";

}  // namespace packtest
