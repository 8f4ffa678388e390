#!/usr/bin/env python3
"""Fails when a file of panekit or of the installer includes a header of a layer above its own.

panekit's layers, from the bottom: the constants (panekit/consts.h, in panekit/ itself),
term, draw, core, controls, dialogs, each a folder of panekit/. A panekit file may include
headers of its own layer and of the layers below it, never of one above, nor of the
installer or the tools, which sit above panekit.

The installer's layers, from the bottom: engine, host, run, window, each a folder of
installer/. An installer file may include headers of its own layer and of the layers below
it; only the window layer may include panekit, and no layer the tools, which sit above it.
The build runs this before it compiles any layer.

usage: check_layers.py SOURCE_DIR
Prints one line per upward include, "FILE:LINE: ..." (FILE relative to SOURCE_DIR), and
exits 1 when there is any; prints nothing and exits 0 otherwise.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


class Stack:
    """The layers of one folder of the repository."""

    def __init__(self, root, layers, own_files_layer, above, toolkit_layer=None):
        self.root = root
        self.layers = layers
        # The layer of the files in the root folder itself; None when they are in none.
        self.own_files_layer = own_files_layer
        # Folders of the repository that stand above every layer of this one.
        self.above = above
        # The one layer that may include panekit (for a stack above the toolkit).
        self.toolkit_layer = toolkit_layer

    def names(self):
        return ", ".join(self.layers)

    def layer_of(self, inner):
        """The layer of a path inside the root folder, or None when it is in none."""
        parts = inner.split("/")
        if len(parts) == 1:
            return self.own_files_layer
        return parts[0] if parts[0] in self.layers else None

    def unplaced(self, shown, inner):
        parts = inner.split("/")
        if len(parts) == 1:
            return f"{shown}: in no {self.root} layer (layers: {self.names()})"
        article = "an" if self.root[0] in "aeiou" else "a"
        return f"{shown}: {parts[0]}/ is not {article} {self.root} layer (layers: {self.names()})"

    def upward(self, own, header):
        """What is wrong with a file of layer own including header: nothing, or one text."""
        top = header.split("/")[0]
        if top in self.above:
            return [f'includes "{header}" of {top}/, which stands above every {self.root} layer']
        if top == "panekit" and self.toolkit_layer is not None:
            if own == self.toolkit_layer:
                return []
            return [f'includes "{header}" of panekit, which only the {self.toolkit_layer} '
                    f"layer may use"]
        if top != self.root:
            return []
        target = self.layer_of(header[len(self.root) + 1:])
        if target is None:
            return [f'includes "{header}", which is in no {self.root} layer '
                    f"(layers: {self.names()})"]
        if self.layers.index(target) > self.layers.index(own):
            return [f'includes "{header}" of the {target} layer, above its own {own} layer '
                    f"(layers from the bottom: {self.names()})"]
        return []


STACKS = [
    Stack("panekit", ["consts", "term", "draw", "core", "controls", "dialogs"], "consts",
          ["installer", "tools"]),
    Stack("installer", ["engine", "host", "run", "window"], None, ["tools"], "window"),
]


def problems(source_dir):
    found = []
    for stack in STACKS:
        root = os.path.join(source_dir, stack.root)
        for folder, dirs, files in os.walk(root):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                inner = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                shown = f"{stack.root}/{inner}"
                own = stack.layer_of(inner)
                if own is None:
                    found.append(stack.unplaced(shown, inner))
                    continue
                with open(os.path.join(folder, name), encoding="utf-8") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if match:
                            found.extend(f"{shown}:{number}: {fault}"
                                         for fault in stack.upward(own, match.group(1)))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_layers.py SOURCE_DIR")
    found = problems(sys.argv[1])
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"layer check failed ({len(found)} above): a file may include only "
              "its own layer and the layers below it", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
