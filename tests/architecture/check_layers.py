#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer it may not use.

Usage: check_layers.py SRC_DIR LAYERS_FILE

LAYERS_FILE holds one line per layer, "<folder>: <lower folder> ...", as the
build writes it from the layer targets. A file in a layer folder may include
headers of its own folder and of the layers below it, directly or through
another lower layer. Every folder under SRC_DIR that holds code must be a layer.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_layers(path):
    direct = {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if not line.strip():
            continue
        folder, _, lower = line.partition(":")
        direct[folder.strip()] = lower.split()
    closure = {}

    def reach(folder, seen=()):
        if folder in closure:
            return closure[folder]
        if folder in seen:
            raise SystemExit(f"layer cycle through {folder}")
        result = set()
        for lower in direct.get(folder, []):
            result.add(lower)
            result |= reach(lower, seen + (folder,))
        closure[folder] = result
        return result

    for folder in direct:
        reach(folder)
    return closure


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    allowed = read_layers(sys.argv[2])
    problems = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    for path in files:
        folder = path.parent.relative_to(src).as_posix()
        name = path.relative_to(src).as_posix()
        if folder not in allowed:
            problems.append(f"{name}: folder {folder!r} is not a layer of the build")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = match.group(1).rsplit("/", 1)[0]
            if target == folder or target in allowed[folder]:
                continue
            if target not in allowed:
                problems.append(f"{name}:{number}: includes {match.group(1)}, which is in no layer")
            else:
                problems.append(f"{name}:{number}: layer {folder} includes {match.group(1)} "
                                f"from layer {target}, which is not below it")
    for problem in problems:
        print(problem)
    print(f"{len(files)} files checked, {len(problems)} layer violation(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
