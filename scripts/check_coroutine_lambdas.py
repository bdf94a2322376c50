#!/usr/bin/env python3
"""Finds coroutine lambdas that capture, with clang-tidy's
cppcoreguidelines-avoid-capturing-lambda-coroutines.

Usage: check_coroutine_lambdas.py BUILD_DIR     (exit 1 and the findings when there are any)

A coroutine lambda keeps its captures in the closure object, not in the coroutine frame: once
the closure is gone (a temporary lambda called in place, a std::function replaced or
destroyed) the suspended coroutine reads freed memory. Such a lambda takes what it needs as
parameters instead, or becomes a named coroutine.

The compile commands of BUILD_DIR (after a build, so generated headers exist) are rewritten
for clang: only the translation units whose text, or one of whose project headers, holds a
co_await, co_return or co_yield are checked. A sample with a capturing coroutine lambda is
checked first, so a clang-tidy that cannot see the fault fails the check instead of passing
it; so does a translation unit that clang cannot compile.
"""

import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

CHECK = "cppcoreguidelines-avoid-capturing-lambda-coroutines"
TIDY_NAMES = ("clang-tidy-19", "clang-tidy-18", "clang-tidy-17", "clang-tidy")
COROUTINE = re.compile(rb"\bco_(await|return|yield)\b")
INCLUDE = re.compile(rb'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
FINDING = re.compile(r"^(/[^:]+):(\d+):(\d+): warning: .*\[" + re.escape(CHECK) + r"\]$")
ERROR = re.compile(r"^(/[^:]+):(\d+):(\d+): error: (.*)$")
# Flags of g++ that clang does not take (coroutines are on by default in C++20 there).
GCC_ONLY = {"-fcoroutines", "-fno-semantic-interposition"}
DROPPED = {"-Werror"}
JOBS = 4

SAMPLE = r"""
#include <coroutine>
struct Task {
    struct promise_type {
        Task get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
};
int main()
{
    int value = 0;
    [&value]() -> Task { ++value; co_return; }();
    return value;
}
"""


def find_tidy():
    for name in TIDY_NAMES:
        path = shutil.which(name)
        if path is None:
            continue
        listed = subprocess.run([path, "--list-checks", "-checks=-*," + CHECK],
                                capture_output=True, text=True)
        if CHECK in listed.stdout:
            return path
    return None


def clang_arguments(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        if arg in GCC_ONLY or arg in DROPPED:
            continue
        kept.append(arg)
    return kept


def project_headers(source, root, include_dirs, cache):
    """The project headers a source includes, followed transitively (by name, loosely)."""
    seen = set()
    pending = [source]
    while pending:
        path = pending.pop()
        if path in cache:
            includes = cache[path]
        else:
            try:
                with open(path, "rb") as f:
                    text = f.read()
            except OSError:
                text = b""
            includes = []
            for name in INCLUDE.findall(text):
                name = name.decode(errors="replace")
                for base in [os.path.dirname(path)] + include_dirs:
                    candidate = os.path.normpath(os.path.join(base, name))
                    if candidate.startswith(root + os.sep) and os.path.isfile(candidate):
                        includes.append(candidate)
                        break
            cache[path] = includes
        for header in includes:
            if header not in seen:
                seen.add(header)
                pending.append(header)
    return seen


def has_coroutine(path, cache):
    if path not in cache:
        try:
            with open(path, "rb") as f:
                cache[path] = COROUTINE.search(f.read()) is not None
        except OSError:
            cache[path] = False
    return cache[path]


def select_units(entries, root, build):
    """Units that hold coroutines themselves, and one unit for each coroutine header."""
    include_cache, coroutine_cache = {}, {}
    include_dirs = []
    for entry in entries:
        args = clang_arguments(entry)
        for i, arg in enumerate(args):
            folder = args[i + 1] if arg == "-I" and i + 1 < len(args) else arg[2:] if arg.startswith("-I") else None
            if folder:
                folder = os.path.normpath(os.path.join(entry["directory"], folder))
                if folder.startswith(root + os.sep) and not folder.startswith(build + os.sep) \
                        and folder not in include_dirs:
                    include_dirs.append(folder)
    chosen, headers_covered = [], set()
    for entry in entries:
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if source.startswith(build + os.sep) or not source.startswith(root + os.sep):
            continue
        headers = {h for h in project_headers(source, root, include_dirs, include_cache)
                   if not h.startswith(build + os.sep) and has_coroutine(h, coroutine_cache)}
        if has_coroutine(source, coroutine_cache) or headers - headers_covered:
            chosen.append((source, entry))
            headers_covered |= headers
    return chosen


def run_tidy(tidy, root, source, arguments, directory):
    command = [tidy, "--quiet", "-checks=-*," + CHECK, "--warnings-as-errors=",
               "-header-filter=^" + re.escape(root) + "/", source, "--"] + arguments[1:]
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return result.stdout + result.stderr


def parse(output, build):
    findings, errors = set(), []
    for line in output.splitlines():
        m = FINDING.match(line)
        if m and not m.group(1).startswith(build + os.sep):
            findings.add("%s:%s:%s" % (m.group(1), m.group(2), m.group(3)))
            continue
        e = ERROR.match(line)
        if e:
            errors.append(line)
    return findings, errors


def sample_is_caught(tidy):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "sample.cpp")
        with open(source, "w") as f:
            f.write(SAMPLE)
        output = run_tidy(tidy, folder, source, ["clang++", "-std=c++20"], folder)
        findings, _ = parse(output, os.path.join(folder, "build"))
        return len(findings) == 1


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2])
        return 2
    build = os.path.realpath(argv[1])
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    tidy = find_tidy()
    if tidy is None:
        print("no clang-tidy with %s (install clang-tidy-19)" % CHECK)
        return 1
    if not sample_is_caught(tidy):
        print("%s does not flag a capturing coroutine lambda in its sample" % tidy)
        return 1
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    units = select_units(entries, root, build)
    findings, errors = set(), []
    # As many clang-tidy processes as CTest reserves for this test (its PROCESSORS property).
    workers = max(1, min(JOBS, os.cpu_count() or 1))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        jobs = [pool.submit(run_tidy, tidy, root, source, clang_arguments(entry), entry["directory"])
                for source, entry in units]
        for job in jobs:
            f, e = parse(job.result(), build)
            findings |= f
            errors += e
    for error in errors:
        print(error)
    for finding in sorted(findings):
        print("%s: a coroutine lambda that captures" % os.path.relpath(finding, root))
    print("%d translation units checked, %d capturing coroutine lambdas, %d compile errors"
          % (len(units), len(findings), len(errors)))
    return 1 if findings or errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
