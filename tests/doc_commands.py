#!/usr/bin/env python3
"""Every command the README and docs/ give runs something the tree has, and
every measured figure says the command that measured it.

  doc_commands.py [FILE.md...]   (default: README.md and docs/*.md)

Two rules:
- A command in backquotes whose program (after VAR=value settings and the
  wrappers time, /usr/bin/time, taskset, nice, env, valgrind, perf) is a
  path in the tree (./build/..., build/..., build-wasm/..., scripts/...,
  tests/..., bench/..., packaging/...), or is run by bash, python3, node or
  ctest, names what exists: a file of the tree, a build's file that is a
  CMake target (build/bench/frame_timing: the target frame_timing) or a
  configured NAME.in, and for `ctest -R NAME` a test of that name.
- A block of text (a paragraph, a list item, a table) that names a commit
  (7 to 10 hex digits with a digit and a letter among them), the mark of a
  measured figure, holds at least one such command, or is the block just
  after one that does (or after its tables), in the same section.
The lines of shell examples (```sh blocks) are checked as commands too.
"""
import glob
import os
import re
import shlex
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
files = sys.argv[1:] or [os.path.join(top, "README.md")] + sorted(glob.glob(os.path.join(top, "docs", "*.md")))

# The build's targets, and the files configure_file makes (their NAME.in).
targets = set()
for cmake in glob.glob(os.path.join(top, "**", "CMakeLists.txt"), recursive=True) + \
        glob.glob(os.path.join(top, "**", "*.cmake"), recursive=True):
    if os.path.relpath(cmake, top).startswith("build"):
        continue
    with open(cmake) as f:
        text = f.read()
    targets.update(re.findall(r"add_executable\(\s*([A-Za-z0-9_${}]+)", text))
tests_text = ""
for name in glob.glob(os.path.join(top, "tests", "*")):
    if os.path.isfile(name):
        with open(name, errors="replace") as f:
            tests_text += f.read()

TREE = ("scripts/", "tests/", "bench/", "packaging/", "tools/", "fuzz/", "web/")
BUILD = re.compile(r"^(?:\./)?build[A-Za-z0-9-]*/")
WRAPPERS = {"time", "/usr/bin/time", "taskset", "nice", "env", "valgrind", "perf", "sudo", "ldd", "record", "stat"}
RUNNERS = {"bash", "python3", "/usr/bin/python3", "node", "ctest"}
# Programs from outside the tree: a command, with nothing of the tree's to check.
TOOLS = {"valgrind", "perf", "hyperfine", "npx", "cmake", "chromium", "Xvfb", "optipng", "ffprobe", "ffmpeg",
         "identify", "tmux", "xterm", "man", "lintian", "dpkg-buildpackage", "time", "/usr/bin/time", "taskset"}


def build_file_exists(path):
    """A build's file: a target of that name, or a configured NAME.in."""
    rel = BUILD.sub("", path).rstrip("/")
    name = os.path.basename(rel)
    stem = re.sub(r"\.(js|html|wasm)$", "", name)
    if stem in targets:
        return True
    return any(os.path.exists(os.path.join(top, d, name + ".in")) for d in (os.path.dirname(rel), "packaging", "."))


def program(words):
    """The words from the program on: settings and wrappers (with their options) skipped."""
    i = 0
    while i < len(words):
        w = words[i]
        if re.match(r"^[A-Z_][A-Z0-9_]*=", w):
            i += 1
        elif w in WRAPPERS:
            i += 1
            while i < len(words) and (words[i].startswith("-") or re.match(r"^[0-9,%-]+$", words[i])
                                      or (i > 0 and words[i - 1] in ("-f", "-o", "-c") and words[i - 1] != w)):
                i += 1
        else:
            break
    return words[i:]


def check_command(span):
    """None where the span is no command of the tree's; else (ok, why)."""
    try:
        all_words = shlex.split(span)
    except ValueError:  # a quote the span does not close
        all_words = span.split()
    words = program(all_words)
    if not words:
        return (True, "") if all_words and all_words[0] in TOOLS else None
    head = words[0]
    if head in TOOLS:
        return True, ""
    if head in RUNNERS and len(words) == 1:
        return True, ""  # `ctest`, `bash`: the runner alone
    if len(all_words) == 1 and not head.startswith("./"):
        return None  # a name (build/, bench/frame_timing), not a command
    if head in RUNNERS:
        if head == "ctest":
            if "-R" not in words or words.index("-R") + 1 >= len(words):
                return True, "ctest"
            name = words[words.index("-R") + 1].strip("'\"").rstrip("$").lstrip("^")
            return name in tests_text, f"no test named {name}"
        args = [w for w in words[1:] if not w.startswith("-")]
        if not args:
            return None
        head = args[0]
    if BUILD.match(head):
        return build_file_exists(head), f"no target or configured file for {head}"
    if head.startswith(TREE):
        path = head.rstrip("/")
        return any(os.path.exists(os.path.join(top, path + ext)) for ext in ("", ".cpp", ".sh", ".py")), \
            f"no file {path}"
    return None


HASH = re.compile(r"\b(?=[0-9a-f]*[0-9])(?=[0-9a-f]*[a-f])[0-9a-f]{7,10}\b")
failures = 0
commands = 0
for name in files:
    with open(name) as f:
        text = f.read()
    rel = os.path.relpath(name, top)
    # The lines of a shell example are commands too (they name no figure).
    for fence in re.findall(r"```(?:sh|bash|console)?\n(.*?)```", text, flags=re.S):
        for line in fence.splitlines():
            line = line.split(" #")[0].strip()
            for part in re.split(r"&&|\|", line):
                result = check_command(part.strip())
                if result is not None:
                    commands += 1
                    if not result[0]:
                        failures += 1
                        print(f"FAILED: {rel}: `{part.strip()}`: {result[1]}")
    text = re.sub(r"```.*?```", "", text, flags=re.S)
    before = False  # the block before holds a command (and no heading came between)
    for block in re.split(r"\n\s*\n", text):
        if block.lstrip().startswith("#"):
            before = False
            continue
        spans = re.findall(r"``(.+?)``|`([^`]+)`", block, flags=re.S)
        has_command = False
        for double, single in spans:
            span = (double or single).replace("\n", " ")
            result = check_command(span)
            if result is None:
                continue
            commands += 1
            has_command = True
            ok, why = result
            if not ok:
                failures += 1
                print(f"FAILED: {rel}: `{span}`: {why}")
        if HASH.search(block) and not has_command and not before:
            failures += 1
            first = block.strip().splitlines()[0][:70]
            print(f"FAILED: {rel}: a figure at commit {HASH.search(block).group(0)} names no command: \"{first}\"")
        # A measurement goes on through its tables, to the block after them.
        before = has_command or (before and block.lstrip().startswith("|"))
print(f"doc commands: {commands} commands checked, {failures} failed")
sys.exit(1 if failures else 0)
