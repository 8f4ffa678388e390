#!/usr/bin/env python3
"""Checks the marked code blocks of the documentation pages against the repository.

A block is marked by an HTML comment on the line before its opening fence:

  <!-- doc-check: file PATH -->     the block is exactly the file PATH of the repository
  <!-- doc-check: transcript -->    "$ " lines are commands, run in order by one bash in a
                                    scratch folder that looks like the repository (build/
                                    is the build folder); the lines after each command are
                                    its output (standard output and error); "*" in an
                                    output line stands for any text
  <!-- doc-check: commands -->      every line is a command whose program must exist: a
                                    repository path, a path in build/ (or build-NAME/), a
                                    program on the PATH, or an absolute path (the server's);
                                    a package, NAME-installer, stands for the built image
  <!-- doc-check: screen NAME -->   the block is the picture NAME.txt made by
                                    scripts/doc-screens.sh (checked with --screens DIR;
                                    the log beside a dialog is not compared)
  <!-- doc-check: text -->          a drawing or an example that nothing can check

Every code block of a page must carry a mark.

usage: check_pages.py SOURCE_DIR BUILD_DIR [--screens DIR [--update]] PAGE...
       check_pages.py SOURCE_DIR BUILD_DIR --sync-files PAGE...
       (--update writes the pictures of DIR into the pages, --sync-files the quoted files,
       instead of checking them)
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

MARK = re.compile(r"^\s*<!-- doc-check: (\w+)(?: (\S+))? -->$")
FENCE = re.compile(r"^(\s*)(```+)")


def blocks(page):
    """(kind, argument, first line number, lines) of every code block of a page; a block
    without a mark has the kind "unmarked". Blocks may be indented (inside a list item):
    their lines lose that indentation."""
    lines = open(page, encoding="utf-8").read().split("\n")
    found = []
    i = 0
    while i < len(lines):
        mark = MARK.match(lines[i])
        fence = FENCE.match(lines[i])
        if mark:
            nxt = FENCE.match(lines[i + 1]) if i + 1 < len(lines) else None
            if not nxt:
                found.append(("unfenced", mark.group(1), i + 1, []))
                i += 1
                continue
            kind, arg, start = mark.group(1), mark.group(2), i + 1
            fence = nxt
        elif fence:
            kind, arg, start = "unmarked", None, i
        else:
            i += 1
            continue
        indent, ticks = fence.group(1), fence.group(2)
        body = []
        j = start + 1
        while j < len(lines) and lines[j].strip() != ticks:
            line = lines[j]
            body.append(line[len(indent):] if line.startswith(indent) else line.lstrip())
            j += 1
        if j == len(lines):
            found.append(("unclosed", None, start + 1, []))
            break
        found.append((kind, arg, start + 2, body))
        i = j + 1
    return found


# The installer's log (rows 10 to 16, columns 1 to 75 of an 80 x 24 screen) lists moved
# entries in the file system's order: beside a dialog it is left out of the comparison.
LOG_ROWS = range(10, 17)
LOG_COLUMNS = range(1, 76)
DIALOG_COLUMNS = {"service": range(28, 68), "complete": range(5, 73)}


def without_log(name, rows):
    keep = DIALOG_COLUMNS.get(name)
    if keep is None:
        return rows
    out = []
    for y, row in enumerate(rows):
        row = row.rstrip()
        if y in LOG_ROWS:
            cells = list(row.ljust(max(LOG_COLUMNS) + 1))
            for x in LOG_COLUMNS:
                if x not in keep:
                    cells[x] = "~"
            row = "".join(cells).rstrip()
        out.append(row)
    return out


def output_matches(expected, got):
    if len(expected) != len(got):
        return False
    for want, line in zip(expected, got):
        pattern = ".*".join(re.escape(piece) for piece in want.split("*"))
        if not re.fullmatch(pattern, line):
            return False
    return True


def scratch_folder(source, build):
    """A folder whose entries are the repository's, with build/ the build folder."""
    folder = tempfile.mkdtemp(prefix="doc-check.")
    for name in os.listdir(source):
        if name in (".git", "build"):
            continue
        os.symlink(os.path.join(source, name), os.path.join(folder, name))
    os.symlink(build, os.path.join(folder, "build"))
    return folder


def run_transcript(source, build, body):
    """Runs the commands of a transcript; returns a list of complaints."""
    steps = []
    for line in body:
        if line.startswith("$ "):
            steps.append((line[2:], []))
        elif steps:
            steps[-1][1].append(line)
        elif line.strip():
            return ["output before the first command: " + line]
    folder = scratch_folder(source, build)
    try:
        script = ["set +e"]
        for n, (command, _) in enumerate(steps):
            script.append(f"eval {shlex.quote(command)} >{folder}/.out{n} 2>&1 </dev/null")
        subprocess.run(["bash", "-c", "\n".join(script)], cwd=folder, check=False,
                       env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=300)
        problems = []
        for n, (command, expected) in enumerate(steps):
            got = open(f"{folder}/.out{n}", encoding="utf-8", errors="replace").read()
            got_lines = got.split("\n")
            if got_lines and got_lines[-1] == "":
                got_lines.pop()
            if not output_matches(expected, got_lines):
                problems.append("$ " + command + "\n  expected:\n    " +
                                "\n    ".join(expected) + "\n  got:\n    " +
                                "\n    ".join(got_lines))
        return problems
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def check_commands(source, build, body):
    problems = []
    for line in body:
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        words = shlex.split(line, comments=True)
        # Leading variable settings (NAME=value) belong to the command.
        while words and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0]):
            words.pop(0)
        if not words:
            continue
        program = words[0]
        if program.endswith("-installer"):
            # A package stands for the installer image it was made from.
            exists = os.path.exists(os.path.join(build, "orvantis-installer"))
        elif "/" in program and not program.startswith("/"):
            # build-NAME/ is a build folder of its own, with the same programs as build/.
            first, rest = program.split("/", 1)
            exists = (os.path.exists(os.path.join(build, rest)) if re.fullmatch(r"build(-.*)?", first)
                      else os.path.exists(os.path.join(source, program)))
        elif program.startswith("/"):
            exists = True  # a path on the machine being described
        else:
            exists = subprocess.run(["bash", "-c", "command -v " + shlex.quote(program)],
                                    stdout=subprocess.DEVNULL).returncode == 0
        if not exists:
            problems.append("no such program: " + program + "  (in: " + line + ")")
    return problems


def update_screens(page, screens):
    """Writes the pictures of a screens folder into the page's screen blocks."""
    lines = open(page, encoding="utf-8").read().split("\n")
    out = []
    i = 0
    while i < len(lines):
        out.append(lines[i])
        mark = MARK.match(lines[i])
        fence = FENCE.match(lines[i + 1]) if mark and i + 1 < len(lines) else None
        if mark and mark.group(1) == "screen" and fence:
            indent, ticks = fence.group(1), fence.group(2)
            out.append(lines[i + 1])
            j = i + 2
            while j < len(lines) and lines[j].strip() != ticks:
                j += 1
            picture = open(os.path.join(screens, mark.group(2) + ".txt"),
                           encoding="utf-8").read().rstrip("\n").split("\n")
            out.extend((indent + row).rstrip() for row in picture)
            out.append(lines[j])
            i = j + 1
            continue
        i += 1
    open(page, "w", encoding="utf-8").write("\n".join(out))


def sync_files(source, page):
    """Writes the repository's files into the page's file blocks."""
    lines = open(page, encoding="utf-8").read().split("\n")
    out = []
    i = 0
    while i < len(lines):
        out.append(lines[i])
        mark = MARK.match(lines[i])
        fence = FENCE.match(lines[i + 1]) if mark and i + 1 < len(lines) else None
        if mark and mark.group(1) == "file" and fence:
            indent, ticks = fence.group(1), fence.group(2)
            out.append(lines[i + 1])
            j = i + 2
            while j < len(lines) and lines[j].strip() != ticks:
                j += 1
            text = open(os.path.join(source, mark.group(2)), encoding="utf-8").read()
            out.extend((indent + row) if row else row for row in text.rstrip("\n").split("\n"))
            out.append(lines[j])
            i = j + 1
            continue
        i += 1
    open(page, "w", encoding="utf-8").write("\n".join(out))


def main():
    args = sys.argv[1:]
    if len(args) < 3:
        print(__doc__)
        return 2
    source, build = os.path.abspath(args[0]), os.path.abspath(args[1])
    args = args[2:]
    if args[0] == "--sync-files":
        for page in args[1:]:
            sync_files(source, page)
        return 0
    screens = None
    if args[0] == "--screens":
        screens, args = args[1], args[2:]
    if args[0] == "--update":
        for page in args[1:]:
            update_screens(page, screens)
        return 0
    failures = 0
    checked = {"file": 0, "transcript": 0, "commands": 0, "screen": 0, "text": 0}
    for page in args:
        name = os.path.relpath(page, source)
        for kind, arg, line, body in blocks(page):
            where = f"{name}:{line}"
            problems = []
            if kind in ("unclosed", "unfenced"):
                problems = ["a doc-check mark without a closed code block after it"]
            elif kind == "unmarked":
                problems = ["a code block without a doc-check mark (use text for one that "
                            "nothing can check)"]
            elif screens is not None:
                if kind != "screen":
                    continue
                path = os.path.join(screens, arg + ".txt")
                if not os.path.exists(path):
                    problems = [f"the capture script made no picture {arg}"]
                else:
                    got = open(path, encoding="utf-8").read().rstrip("\n").split("\n")
                    if without_log(arg, body) != without_log(arg, got):
                        problems = ["the picture differs from what the binary draws now:\n" +
                                    "\n".join(got)]
            elif kind == "file":
                want = open(os.path.join(source, arg), encoding="utf-8").read()
                if "\n".join(body) + "\n" != want:
                    problems = [f"the block differs from {arg}"]
            elif kind == "transcript":
                problems = run_transcript(source, build, body)
            elif kind == "commands":
                problems = check_commands(source, build, body)
            elif kind in ("screen", "text"):
                pass
            else:
                problems = [f"unknown doc-check kind {kind}"]
            if kind in checked:
                checked[kind] += 1
            for problem in problems:
                failures += 1
                print(f"FAIL {where}: {problem}")
    print("checked blocks: " + ", ".join(f"{n} {k}" for k, n in checked.items()))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
