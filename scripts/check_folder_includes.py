#!/usr/bin/env python3
"""Fails when the folders of a library include each other in a circle, or break its floor and roof.

Usage: check_folder_includes.py ROOT LIBRARY [--floor F] [--floor-forbids PREFIX] [--roof R]
                                [--features --shared S...] [--apart A,B...]
       check_folder_includes.py --self-test

Every C++ file (.h, .cpp) in a folder directly under ROOT/LIBRARY (tests/ and views/ aside)
is read for its #include "..." lines. An include of "LIBRARY/FOLDER/..." is an arrow from its
folder to FOLDER; a bare file name ("name.h") that only another folder holds is one too, as
the build lets the generated QML registrations include headers by their bare names. The
arrows must form no circle. With --floor the named folder (vitrine's toolkit/) includes no other
folder, nor any header whose path starts with a --floor-forbids prefix (keel/); with --roof the
named folder (shell/) is included by no other folder. With --features every other folder is
a feature, except those named by --shared (vitrine's terminal/ and settings/, which every
feature stands on): a feature includes no other feature, and a shared folder none at all.
What features share comes from the floor, a shared folder or a library below. With --apart the
named folders stand side by side (keel's terminal/ and ftp/): none includes another, and what
they share lives in a folder below both.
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


def forbidden_includes(root, library, folder, prefixes):
    """["FILE includes HEADER"] for every include of the folder that starts with a prefix."""
    found = []
    base = os.path.join(root, library, folder)
    if not prefixes or not os.path.isdir(base):
        return found
    for f in sorted(os.listdir(base)):
        if not f.endswith(SOURCE_SUFFIXES):
            continue
        with open(os.path.join(base, f), errors="replace") as source:
            for name in INCLUDE.findall(source.read()):
                if any(name.startswith(p) for p in prefixes):
                    found.append("%s/%s/%s includes %s" % (library, folder, f, name))
    return found


def sibling_includes(arrows, floor, roof, shared):
    """["A/ includes its sibling B/ (FILE)"] for every include of one feature by another."""
    below = {floor, roof} | set(shared)
    features = {d for d in arrows if d not in below}
    found = []
    for d in sorted(arrows):
        if d in (floor, roof):
            continue
        for target, first in sorted(arrows[d].items()):
            if target in features:
                kind = "its sibling" if d in features else "the feature"
                found.append("%s/ includes %s %s/ (%s)" % (d, kind, target, first))
    return found


def apart_includes(arrows, groups):
    """["A/ includes B/, which stands beside it (FILE)"] for every arrow inside a group."""
    found = []
    for group in groups:
        for d in group:
            for target, first in sorted(arrows.get(d, {}).items()):
                if target in group:
                    found.append("%s/ includes %s/, which stands beside it (%s)" % (d, target, first))
    return found


def check(root, library, floor=None, roof=None, floor_forbids=(), features=False, shared=(), apart=()):
    arrows = folder_arrows(root, library)
    problems = []
    circle = find_circle(arrows)
    if circle is not None:
        problems += ["%s/ includes %s/ (%s)" % (a, b, arrows[a][b]) for a, b in zip(circle, circle[1:])]
    if floor is not None:
        problems += ["the floor %s/ includes %s/ (%s)" % (floor, t, f) for t, f in sorted(arrows.get(floor, {}).items())]
        problems += ["the floor: " + p for p in forbidden_includes(root, library, floor, floor_forbids)]
    if roof is not None:
        problems += ["%s/ includes the roof %s/ (%s)" % (d, roof, targets[roof])
                     for d, targets in sorted(arrows.items()) if roof in targets]
    if features:
        problems += sibling_includes(arrows, floor, roof, shared)
    problems += apart_includes(arrows, apart)
    return problems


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
        write("lib/floor/uses_bare.cpp", "\n")
        if check(root, "lib", floor="floor", roof="roof", floor_forbids=("engine/",)):
            failures.append("a layered tree broke its floor or roof: %s"
                            % check(root, "lib", floor="floor", roof="roof", floor_forbids=("engine/",)))
        write("lib/floor/base.cpp", '#include "engine/socket.h"\n')
        if not any("engine/socket.h" in p for p in check(root, "lib", floor="floor", floor_forbids=("engine/",))):
            failures.append("an engine header in the floor was not reported")
        write("lib/floor/base.cpp", "\n")
        write("lib/other/tool.cpp", '#include "lib/roof/app.h"\n')
        if not any("the roof" in p for p in check(root, "lib", roof="roof")):
            failures.append("an include of the roof was not reported")
        write("lib/other/tool.cpp", '#include "lib/shared/session.h"\n')
        write("lib/shared/session.h", '#include "lib/floor/base.h"\n')
        layered = dict(floor="floor", roof="roof", features=True, shared=("shared",))
        if check(root, "lib", **layered):
            failures.append("features on the floor and a shared folder were reported: %s"
                            % check(root, "lib", **layered))
        write("lib/other/tool.cpp", '#include "lib/feature/panel.h"\n')
        if not any("its sibling feature/" in p and "lib/other/tool.cpp" in p for p in check(root, "lib", **layered)):
            failures.append("a feature including another was not reported: %s" % check(root, "lib", **layered))
        if check(root, "lib", floor="floor", roof="roof"):
            failures.append("a sibling include was reported without --features")
        write("lib/other/tool.cpp", "\n")
        write("lib/shared/session.h", '#include "lib/feature/panel.h"\n')
        if not any("shared/ includes the feature feature/" in p for p in check(root, "lib", **layered)):
            failures.append("a shared folder including a feature was not reported")
        write("lib/shared/session.h", "\n")
        write("lib/left/a.h", '#include "lib/below/values.h"\n')
        write("lib/right/b.cpp", '#include "lib/below/values.h"\n')
        write("lib/below/values.h", "#pragma once\n")
        beside = dict(apart=(("left", "right"),))
        if check(root, "lib", **beside):
            failures.append("two folders sharing one below were reported: %s" % check(root, "lib", **beside))
        write("lib/right/b.cpp", '#include "lib/left/a.h"\n')
        if not any("right/ includes left/" in p and "lib/right/b.cpp" in p for p in check(root, "lib", **beside)):
            failures.append("a folder including one beside it was not reported: %s" % check(root, "lib", **beside))
    for f in failures:
        print("self-test: " + f)
    print("self-test: %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("root")
    parser.add_argument("library")
    parser.add_argument("--floor")
    parser.add_argument("--roof")
    parser.add_argument("--floor-forbids", action="append", default=[])
    parser.add_argument("--features", action="store_true")
    parser.add_argument("--shared", action="append", default=[])
    parser.add_argument("--apart", action="append", default=[])
    try:
        args = parser.parse_args(argv[1:])
    except SystemExit:
        print(__doc__.strip().splitlines()[2])
        return 2
    apart = tuple(tuple(group.split(",")) for group in args.apart)
    problems = check(args.root, args.library, args.floor, args.roof, tuple(args.floor_forbids), args.features,
                     tuple(args.shared), apart)
    if problems:
        print("the folders of %s/ break their order:" % args.library)
        for p in problems:
            print("  " + p)
        return 1
    print("the folders of %s/ include each other in one direction" % args.library)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
