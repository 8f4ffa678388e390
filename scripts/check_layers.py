#!/usr/bin/env python3
"""Fails when a panekit file includes a header of a layer above its own.

panekit's layers, from the bottom: the constants (panekit/consts.h, in panekit/ itself),
term, draw, core, controls, dialogs, each a folder of panekit/. A file may include headers
of its own layer and of the layers below it, never of one above, nor of the installer or
the tools, which sit above panekit. The build runs this before it compiles any layer.

usage: check_layers.py SOURCE_DIR
Prints one line per upward include, "FILE:LINE: ..." (FILE relative to SOURCE_DIR), and
exits 1 when there is any; prints nothing and exits 0 otherwise.
"""
import os
import re
import sys

LAYERS = ["consts", "term", "draw", "core", "controls", "dialogs"]
# Folders of the repository that stand above every panekit layer.
ABOVE = ["installer", "tools"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def layer_of(path):
    """The layer of a path inside panekit/ ("consts" for the files of panekit/ itself),
    or None for a folder that is not a layer."""
    parts = path.split("/")
    if len(parts) == 1:
        return "consts"
    return parts[0] if parts[0] in LAYERS else None


def problems(source_dir):
    root = os.path.join(source_dir, "panekit")
    found = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            inner = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            shown = "panekit/" + inner
            own = layer_of(inner)
            if own is None:
                found.append(f"{shown}: {inner.split('/')[0]}/ is not a panekit layer "
                             f"(layers: {', '.join(LAYERS)})")
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if match:
                        found.extend(f"{shown}:{number}: {fault}"
                                     for fault in upward(own, match.group(1)))
    return found


def upward(own, header):
    """What is wrong with a file of layer own including header: nothing, or one text."""
    top = header.split("/")[0]
    if top in ABOVE:
        return [f'includes "{header}" of {top}/, which stands above every panekit layer']
    if top != "panekit":
        return []
    target = layer_of(header[len("panekit/"):])
    if target is None:
        return [f'includes "{header}", which is in no panekit layer '
                f"(layers: {', '.join(LAYERS)})"]
    if LAYERS.index(target) > LAYERS.index(own):
        return [f'includes "{header}" of the {target} layer, above its own {own} layer '
                f"(layers from the bottom: {', '.join(LAYERS)})"]
    return []


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_layers.py SOURCE_DIR")
    found = problems(sys.argv[1])
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"panekit layer check failed ({len(found)} above): a file may include only "
              "its own layer and the layers below it", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
