#!/usr/bin/env python3
"""Fails when the program or one of our libraries would make the loader search badly at start.

Usage: check_program_search.py PROGRAM [LIBRARY...] [--first NAME...] [--not-loaded NAME...]
       check_program_search.py --self-test

No file may carry a search path (RUNPATH or RPATH) with an empty entry: the loader reads an
empty entry as the current folder and looks there for every library it has not found yet (a
library planted there would be loaded). With --first, the program names those libraries (by
their files' names, libQt6Core.so.6.4.2 or libc.so.6) first among the ones it needs, in that order: the loader looks
every symbol up through the libraries in the program's order, so Qt's lookups pass none of ours.
With --not-loaded, none of those libraries is among the ones the program loads at start,
directly or through the libraries it needs (as the loader itself lists them).
"""

import argparse
import re
import subprocess
import sys


def dynamic_section(path):
    return subprocess.run(["readelf", "--dynamic", "--wide", path], capture_output=True, text=True,
                          check=True).stdout


def needed(section):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]*)\]", section)


def search_paths(section):
    return re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library (?:runpath|rpath): \[([^\]]*)\]", section)


def loaded_at_start(program):
    """The file names of the libraries the loader maps for PROGRAM before its main."""
    environment = {"LD_TRACE_LOADED_OBJECTS": "1", "PATH": "/usr/bin:/bin"}
    output = subprocess.run([program], env=environment, capture_output=True, text=True, check=True).stdout
    return [line.split()[0].rsplit("/", 1)[-1] for line in output.splitlines() if line.strip()]


def empty_entries(path_list):
    """The search paths that have an empty entry."""
    return [p for p in path_list if "" in p.split(":")]


def base(name):
    """A library's name without its version: libQt6Core.so.6.4.2 is libQt6Core."""
    return name.split(".so", 1)[0]


def first_problem(names, first):
    """Why the needed libraries NAMES do not begin with FIRST, or None."""
    for index, wanted in enumerate(first):
        if index >= len(names):
            return "needs only %s, not %s" % (names, wanted)
        if base(names[index]) != base(wanted):
            return "needs %s where %s should come (%s)" % (names[index], wanted, names)
    return None


def self_test():
    assert empty_entries(["$ORIGIN"]) == []
    assert empty_entries(["/build/lib:"]) == ["/build/lib:"]
    assert empty_entries([":::::::"]) == [":::::::"]
    assert empty_entries(["/a::/b"]) == ["/a::/b"]
    assert first_problem(["libQt6Core.so.6", "libc.so.6", "libvitrine.so"], ["libQt6Core.so.6.4.2", "libc.so.6"]) is None
    assert first_problem(["libvitrine.so", "libQt6Core.so.6"], ["libQt6Core.so.6"]) is not None
    assert first_problem(["libQt6Core.so.6"], ["libQt6Core.so.6", "libc.so.6"]) is not None
    assert first_problem(["libQt6CoreX.so.6"], ["libQt6Core.so.6"]) is not None
    section = ("0x1 (NEEDED)             Shared library: [libQt6Core.so.6]\n"
               "0x1d (RUNPATH)            Library runpath: [/b/lib:]\n")
    assert needed(section) == ["libQt6Core.so.6"] and search_paths(section) == ["/b/lib:"]
    print("check_program_search: self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    parser = argparse.ArgumentParser()
    parser.add_argument("files", nargs="+")
    parser.add_argument("--first", nargs="*", default=[])
    parser.add_argument("--not-loaded", nargs="*", default=[])
    args = parser.parse_args(argv[1:])
    problems = []
    for index, path in enumerate(args.files):
        section = dynamic_section(path)
        for entry in empty_entries(search_paths(section)):
            problems.append("%s searches [%s], whose empty entry is the current folder" % (path, entry))
        if index == 0 and args.first:
            problem = first_problem(needed(section), args.first)
            if problem:
                problems.append("%s %s" % (path, problem))
        if index == 0 and args.not_loaded:
            loaded = loaded_at_start(path)
            for name in args.not_loaded:
                if any(base(library) == base(name) for library in loaded):
                    problems.append("%s loads %s at start" % (path, name))
    for problem in problems:
        print("check_program_search: " + problem, file=sys.stderr)
    if not problems:
        print("check_program_search: %d files searched well" % len(args.files))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
