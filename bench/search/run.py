#!/usr/bin/env python3
"""Times the finder's search of a big data file against grep, in one run.

Builds a data file of about 1 GiB from data/lum.dat in a temporary folder, with
one extra record at its end that holds the query, and then times on that file:

  grep        LC_ALL=C grep -F -c QUERY lum.dat
  line_scan   the input file service reading every line and testing it for the
              query (bench/search/line_scan.cpp), without any screen
  vexwin      a headless run at full speed (VEXA_SPEED=max) that skips the title,
              searches for the query and quits

Each is run --repeat times and the fastest run counts; the file is read once
beforehand so that every run finds it in the page cache. Peak memory is each
process's maximum resident set size. The targets: vexwin no slower than 1.5 x
grep and under 32 MiB at its peak. Exit status 1 when a target is missed.
Python 3 standard library only.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

TOP = pathlib.Path(__file__).resolve().parents[2]
MIB = 1024 * 1024
NEEDLE_RECORD = "NDLSVT01DS0  802-000  {query}, VT"
TIME = "/usr/bin/time"  # Debian package time
TIME_TARGET = 1.5  # x grep
MEMORY_TARGET_MIB = 32


def build_data_file(sample, path, size, query):
    """Copies of the sample up to `size` bytes, then one record holding the query."""
    block = sample.read_bytes()
    copies = max(1, size // len(block))
    with open(path, "wb") as out:
        for _ in range(copies):
            out.write(block)
        out.write((NEEDLE_RECORD.format(query=query) + "\r\n").encode("ascii"))
    return copies


def run_measured(command, cwd, env=None):
    """Runs `command`; returns (seconds, peak resident MiB, exit status, standard output).

    The peak comes from /usr/bin/time: a process started from here directly would
    count this script's own memory in its peak, which Linux carries over exec.
    """
    with tempfile.TemporaryDirectory() as scratch:
        peak_file = pathlib.Path(scratch) / "peak"
        with open(pathlib.Path(scratch) / "out", "w+b") as output:
            start = time.perf_counter()
            finished = subprocess.run([TIME, "-q", "-f", "%M", "-o", str(peak_file)] + command,
                                      cwd=cwd, env=env, stdout=output, stderr=subprocess.PIPE)
            seconds = time.perf_counter() - start
            output.seek(0)
            printed = output.read().decode(errors="replace")
        said = finished.stderr.decode(errors="replace").strip()
        if said:
            print(f"  ({pathlib.Path(command[0]).name} said: {said.splitlines()[-1]})")
        peak_mib = int(peak_file.read_text().split()[-1]) / 1024
        return seconds, peak_mib, finished.returncode, printed


def fastest(command, cwd, repeat, env=None):
    return min((run_measured(command, cwd, env) for _ in range(repeat)), key=lambda run: run[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--query", default="QUARTZ HOLLOW",
                        help="the search; the sample does not hold the default one")
    parser.add_argument("--size-mib", type=int, default=1024, help="size of the data file")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--build", type=pathlib.Path, default=TOP / "build" / "release",
                        help="the build folder holding finder/vexwin and bench/search/line_scan")
    parser.add_argument("--vexwin", type=pathlib.Path)
    parser.add_argument("--line-scan", type=pathlib.Path)
    parser.add_argument("--keys", help="the key script of the vexwin run")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    arguments = parser.parse_args()
    vexwin = (arguments.vexwin or arguments.build / "finder" / "vexwin").resolve()
    line_scan = (arguments.line_scan or arguments.build / "bench" / "search" / "line_scan").resolve()
    # Skip the title, type the query, let the two pauses pass, then Down to Quit and Enter.
    keys = arguments.keys or (
        arguments.query + "{Enter}{wait}{wait}{wait}{wait}{Down}{wait}{Enter}")

    if not os.access(TIME, os.X_OK):
        sys.exit(f"run.py: needs {TIME} (Debian package time) to measure peak memory")
    folder = pathlib.Path(tempfile.mkdtemp(prefix="vexa-search-bench-"))
    try:
        data = folder / "lum.dat"
        copies = build_data_file(TOP / "data" / "lum.dat", data, arguments.size_mib * MIB,
                                 arguments.query)
        size = data.stat().st_size
        print(f"data file: {size / MIB:.0f} MiB ({copies} copies of data/lum.dat and one more"
              f" record), query \"{arguments.query}\"")
        with open(data, "rb") as warm:
            while warm.read(16 * MIB):
                pass

        grep = fastest(["grep", "-F", "-c", arguments.query, "lum.dat"], folder, arguments.repeat,
                       dict(os.environ, LC_ALL="C"))
        grep_count = grep[3].strip()
        results = [("grep -F -c", grep, f"{grep_count} matching lines")]

        if line_scan.exists():
            scan = fastest([str(line_scan), "lum.dat", arguments.query], folder, arguments.repeat)
            scan_count = (scan[3].split() or ["nothing"])[0]
            agrees = "as grep" if scan_count == grep_count else "NOT AS GREP"
            results.append(("line_scan", scan, f"{scan_count} matching lines, {agrees}"))
        else:
            print(f"  (no {line_scan}: build the line_scan target)")

        vexwin_run = None
        if vexwin.exists():
            env = dict(os.environ, VEXA_VIDEO="headless", VEXA_SPEED="max", VEXA_KEYS=keys,
                       VEXA_PRINTER=str(folder / "printed"))
            env.pop("VEXA_SNAPSHOTS", None)
            vexwin_run = fastest([str(vexwin), "/NOINTRO"], folder, arguments.repeat, env)
            results.append(("vexwin", vexwin_run, f"exit status {vexwin_run[2]}"))
        else:
            print(f"  (no {vexwin}: build the vexwin target)")

        print(f"{'':12} {'seconds':>8} {'x grep':>7} {'GiB/s':>6} {'peak MiB':>9}")
        for name, (seconds, peak, _, _), note in results:
            print(f"{name:12} {seconds:8.3f} {seconds / grep[0]:7.2f} "
                  f"{size / seconds / (1024 * MIB):6.2f} {peak:9.1f}  {note}")

        if vexwin_run is None:
            return 0
        seconds, peak, status, _ = vexwin_run
        met = seconds <= TIME_TARGET * grep[0] and peak < MEMORY_TARGET_MIB and status == 0
        print(f"targets (vexwin <= {TIME_TARGET} x grep, peak < {MEMORY_TARGET_MIB} MiB, exit 0): "
              f"{'met' if met else 'MISSED'}")
        return 0 if met else 1
    finally:
        if arguments.keep:
            print(f"kept {folder}")
        else:
            shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
