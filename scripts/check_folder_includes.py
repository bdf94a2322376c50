#!/usr/bin/env python3
"""Fails when the folders of a library include each other in a circle.

Usage: check_folder_includes.py ROOT LIBRARY   (exit 1 and the circle when there is one)
       check_folder_includes.py --self-test

Every C++ file (.h, .cpp) in a folder directly under ROOT/LIBRARY (tests/ and views/ aside)
is read for its #include "..." lines. An include of "LIBRARY/FOLDER/..." is an arrow from its
folder to FOLDER; a bare file name ("name.h") that only another folder holds is one too, as
the build lets the generated QML registrations include headers by their bare names. The
arrows must form no circle: a floor (vitrine's mvvm/) is included by the feature folders and
includes none of them, and the roof (shell/) is included by none.
"""

import os
import re
import sys
import tempfile

SKIPPED = {"tests", "views", "resources"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".cpp")


def folder_arrows(root, library):
    """{folder: {included folder: first file that includes it}}"""
    base = os.path.join(root, library)
    folders = sorted(d for d in os.listdir(base)
                     if os.path.isdir(os.path.join(base, d)) and d not in SKIPPED)
    files = {d: sorted(f for f in os.listdir(os.path.join(base, d)) if f.endswith(SOURCE_SUFFIXES))
             for d in folders}
    owners = {}
    for d in folders:
        for f in files[d]:
            owners.setdefault(f, set()).add(d)
    prefix = re.compile(r"^" + re.escape(library) + r"/([^/]+)/")
    arrows = {d: {} for d in folders}
    for d in folders:
        for f in files[d]:
            with open(os.path.join(base, d, f), errors="replace") as source:
                text = source.read()
            for name in INCLUDE.findall(text):
                m = prefix.match(name)
                if m:
                    targets = {m.group(1)}
                elif "/" not in name and d not in owners.get(name, {d}):
                    targets = owners[name]
                else:
                    continue
                for target in targets:
                    if target != d and target in arrows:
                        arrows[d].setdefault(target, "%s/%s/%s" % (library, d, f))
    return arrows


def find_circle(arrows):
    """A list of folders [a, b, ..., a] that include each other in a circle, or None."""
    state = {}
    path = []

    def visit(folder):
        state[folder] = "open"
        path.append(folder)
        for target in sorted(arrows[folder]):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                circle = visit(target)
                if circle:
                    return circle
        path.pop()
        state[folder] = "done"
        return None

    for folder in sorted(arrows):
        if folder not in state:
            circle = visit(folder)
            if circle:
                return circle
    return None


def check(root, library):
    arrows = folder_arrows(root, library)
    circle = find_circle(arrows)
    if circle is None:
        return []
    return ["%s/ includes %s/ (%s)" % (a, b, arrows[a][b]) for a, b in zip(circle, circle[1:])]


def self_test():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)

        write("lib/floor/base.h", "#pragma once\n")
        write("lib/feature/panel.h", '#include "lib/floor/base.h"\n')
        write("lib/roof/app.cpp", '#include "lib/feature/panel.h"\n#include "base.h"\n')
        write("lib/tests/roof/app_test.cpp", '#include "lib/roof/app.h"\n')
        if check(root, "lib"):
            failures.append("a layered tree was reported: %s" % check(root, "lib"))
        write("lib/floor/base.cpp", '#include "lib/roof/app.h"\n')
        problems = check(root, "lib")
        if len(problems) != 3 or not any("lib/floor/base.cpp" in p for p in problems):
            failures.append("a circle through the floor was not reported whole: %s" % problems)
        write("lib/floor/base.cpp", "\n")
        write("lib/floor/uses_bare.cpp", '#include "panel.h"\n')
        if not check(root, "lib"):
            failures.append("a circle through a bare file name was not reported")
    for f in failures:
        print("self-test: " + f)
    print("self-test: %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2])
        return 2
    problems = check(argv[1], argv[2])
    if problems:
        print("the folders of %s/ include each other in a circle:" % argv[2])
        for p in problems:
            print("  " + p)
        return 1
    print("the folders of %s/ include each other in one direction" % argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
