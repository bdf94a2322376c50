#!/usr/bin/env python3
"""The time from a program's start to its main, beside another program's, in alternating starts.

    bench/time_to_main.py [--starts N] [--instructions] PROGRAM...

Each PROGRAM is started N times (default 40), the programs in turn, with a hook preloaded that
ends it as its start code reaches main (bench/main_reached_hook.c): what is timed is the kernel
mapping the program and its libraries and the dynamic loader loading, relocating and
initialising them. "bare" is a program that links only Qt Quick, Quick Controls, Qml, Gui and
Core and shows one window, built here. --instructions also counts each program's instructions
to main under callgrind (one start each), a figure that repeats from run to run where times on
a shared machine do not. Prints the load average, then a line per program.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BARE_SOURCE = """
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickView>
int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQuickView view;
    view.show();
    return application.exec();
}
"""
# A start that has not reached main by then is a failure, not a figure.
START_LIMIT_SECONDS = 30


def build(folder):
    hook = os.path.join(folder, "main_reached_hook.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", hook, os.path.join(HERE, "main_reached_hook.c"), "-ldl"],
                   check=True)
    return hook


def build_bare(folder):
    source = os.path.join(folder, "bare.cpp")
    with open(source, "w") as out:
        out.write(BARE_SOURCE)
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Quick", "Qt6QuickControls2"], check=True,
                           capture_output=True, text=True).stdout.split()
    program = os.path.join(folder, "bare")
    subprocess.run(["c++", "-O2", "-fPIC", "-std=c++20", source, "-o", program] + flags, check=True)
    return program


def environment(hook, program):
    env = dict(os.environ)
    env["LD_PRELOAD"] = hook
    env["BENCH_MAIN_PROGRAM"] = os.path.basename(program)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    return env


def seconds_to_main(program, hook):
    read_end, write_end = os.pipe()
    before = time.monotonic_ns()
    child = subprocess.Popen([program], env=environment(hook, program), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=write_end)
    os.close(write_end)
    with os.fdopen(read_end) as reading:
        line = reading.readline()
    child.wait(timeout=START_LIMIT_SECONDS)
    if not line.strip().isdigit():
        raise SystemExit("%s did not reach main" % program)
    return (int(line) - before) / 1e9


def instructions_to_main(program, hook, folder):
    out = os.path.join(folder, "callgrind.%s" % os.path.basename(program))
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program],
                   env=environment(hook, program), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=600)
    with open(out) as counts:
        for line in counts:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    return None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--starts", type=int, default=40)
    parser.add_argument("--instructions", action="store_true")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args(argv[1:])
    with tempfile.TemporaryDirectory() as folder:
        hook = build(folder)
        programs = [build_bare(folder) if p == "bare" else os.path.abspath(p) for p in args.programs]
        times = {p: [] for p in programs}
        for _ in range(args.starts):
            for program in programs:
                times[program].append(seconds_to_main(program, hook))
        print("load average %.1f" % os.getloadavg()[0])
        for name, program in zip(args.programs, programs):
            values = sorted(times[program])
            line = "%s: median %.2f ms, quartiles %.2f-%.2f ms" % (
                name, statistics.median(values) * 1e3, values[len(values) // 4] * 1e3,
                values[(3 * len(values)) // 4] * 1e3)
            if args.instructions:
                count = instructions_to_main(program, hook, folder)
                line += ", %.1fM instructions" % (count / 1e6) if count else ", no instruction count"
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
