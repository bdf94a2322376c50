#!/usr/bin/env python3
"""Instructions per call of one function while a benchmark runs, counted by callgrind.

  bench/count_instructions.py BENCH_BINARY BENCHMARK_FILTER [FUNCTION [MIN_TIME]]

FUNCTION defaults to the data stream processor's entry for one record, MIN_TIME (the
benchmark's minimum time, in seconds under callgrind) to 0.05. Instruction counts
repeat from run to run (timings on a shared machine do not), so they are the figures the
data stream benchmark is compared by (bench/README.md).
"""

import os
import re
import subprocess
import sys
import tempfile

DEFAULT_FUNCTION = "keel::DataStreamProcessor::ProcessRecord(QByteArrayView)"


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    binary, benchmark_filter = sys.argv[1], sys.argv[2]
    function = sys.argv[3] if len(sys.argv) > 3 else DEFAULT_FUNCTION
    min_time = sys.argv[4] if len(sys.argv) > 4 else "0.05"
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--toggle-collect=" + function,
             binary, "--benchmark_filter=" + benchmark_filter, "--benchmark_min_time=" + min_time],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        annotated = subprocess.run(["callgrind_annotate", "--tree=caller", "--inclusive=yes", out],
                                   check=True, capture_output=True, text=True).stdout
    # The callers of the function, each "IR (P%)  < caller (Nx)", come before its own line.
    calls = 0
    total = 0
    name = re.escape(function.split("(")[0])
    lines = annotated.splitlines()
    for i, line in enumerate(lines):
        if re.search(r"\*\s.*" + name + r"\(", line):
            total = int(line.split()[0].replace(",", ""))
            j = i - 1
            while j >= 0 and "<" in lines[j]:
                match = re.search(r"\(([\d,]+)x\)", lines[j])
                if match:
                    calls += int(match.group(1).replace(",", ""))
                j -= 1
            break
    if calls == 0:
        print("no calls of %s" % function, file=sys.stderr)
        return 1
    print("%s: %d calls, %.0f instructions per call" % (benchmark_filter, calls, total / calls))
    return 0


if __name__ == "__main__":
    sys.exit(main())
