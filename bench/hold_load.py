#!/usr/bin/env python3
"""Holds the machine's load at a level while a benchmark runs: busy-loop processes, started
or stopped every tenth of a second so that the runnable threads of the whole machine (the
kernel's procs_running, the others' builds and the benchmark included) stay at the level.
The load average then settles there too. Ends by itself after --seconds.

    bench/hold_load.py --load 16 --seconds 600 &
"""

import argparse
import os
import signal
import sys
import time

# Never more spinners than this, whatever the level asked.
MAX_SPINNERS = 64
SAMPLE_SECONDS = 0.1


def running_threads():
    with open("/proc/stat") as stat:
        for line in stat:
            if line.startswith("procs_running"):
                return int(line.split()[1])
    return 0


def spin():
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    while True:
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--load", type=int, default=16)
    parser.add_argument("--seconds", type=float, default=600)
    args = parser.parse_args()
    count = min(MAX_SPINNERS, max(0, args.load))
    spinners = []
    for _ in range(count):
        pid = os.fork()
        if pid == 0:
            spin()
        os.kill(pid, signal.SIGSTOP)
        spinners.append(pid)
    active = 0
    others = []  # the last samples of runnable threads that are not ours
    end = time.monotonic() + args.seconds
    try:
        while time.monotonic() < end:
            time.sleep(SAMPLE_SECONDS)
            # This process itself is running while it reads.
            others.append(max(0, running_threads() - active - 1))
            others = others[-10:]
            want = max(0, min(count, args.load - round(sum(others) / len(others))))
            while active < want:
                os.kill(spinners[active], signal.SIGCONT)
                active += 1
            while active > want:
                active -= 1
                os.kill(spinners[active], signal.SIGSTOP)
    finally:
        for pid in spinners:
            os.kill(pid, signal.SIGKILL)
        for pid in spinners:
            os.waitpid(pid, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
