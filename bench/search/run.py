#!/usr/bin/env python3
"""Times the finder's search of big data files against grep, row by row, in one run.

Builds, in a temporary folder that is removed at the end, the data files of the
table from copies of data/lum.dat (or of the file given with --data):

  text          about 1 GiB of the records, CR LF, with one extra record at its
                end that holds the one-match query
  text-256      the first 256 MiB of those records
  one-line      512 MiB of the records with LF-only line ends, which the finder
                reads as one single line, the one-match record at its end
  long-lines    256 MiB of lines of 1 MiB each (records joined by blanks), CR LF
  nul-padded    256 MiB of the records, each padded with NUL bytes to 256 bytes
                (mostly NUL), as fixed-width record files are
  nul-between   256 MiB of the records with a NUL after every byte
  all-nul       256 MiB of NUL bytes

and then, for each row, runs vexwin (headless, VEXA_SPEED=max, /NOINTRO, to the
closing screen: the search with its listing, and for the rows that say so the
P-Print pass to a file) and its grep peer (LC_ALL=C, -F; counting, or printing
the matching lines to a file), alternately, --repeat times; the fastest run of
each counts. The file is read once beforehand so that every run finds it in the
page cache. Peak memory is each process's maximum resident set size.

Targets: the five search rows (no match, one match, ~0.2 %, ~10 %, every line)
at or below 1.0 x their peers, the no-match and one-match rows at or below
0.65 x; vexwin's peak memory under 16 MiB on every file; the NUL-heavy files
within 2 x the time of text of the same size. The other rows (the print pass
too, which reads the file a second time; other shapes) are shown beside them.

--portable also times, in the same rounds, a vexwin whose block scans are held
to the portable path (no vector instructions: what a machine without SSE2, AVX2
or WebAssembly's vectors gets), built with the portable-scan preset
(cmake --preset portable-scan && cmake --build --preset portable-scan --target
vexwin) or given as --portable VEXWIN. Its targets: the five search rows at or
below 1.5 x their peers, and every row at or below 2 x the time of the vexwin
with the vector paths.
Exit status 1 when a target is missed. --markdown prints the table for the
README as well. Python 3 standard library only, and /usr/bin/time (Debian
package time) for the peak memory.
"""

import argparse
import collections
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

TOP = pathlib.Path(__file__).resolve().parents[2]
MIB = 1024 * 1024
TIME = "/usr/bin/time"
ONCE_QUERY = "QUARTZ HOLLOW"
ONCE_RECORD = "QRTZVT01DS0  802-000  " + ONCE_QUERY + ", VT"
NO_MATCH_QUERY = "ZZZQQQ"
MEMORY_TARGET_MIB = 16
PORTABLE_PEER_TARGET = 1.5  # x the peer, the rows with a target
PORTABLE_TARGET = 2.0  # x the vexwin with the vector paths, every row
NUL_TARGET = 2.0  # x the same size of text
SLOW_RUN_SECONDS = 30  # a run this slow is not repeated

# The finder's key scripts: the query typed ahead (in quotes, so that a comma is
# part of it), the loading pause, the prompt, the search-complete pause; then
# Enter on P-Print where the row prints, and Down to Q-Quit and Enter.
SEARCH_KEYS = '"{query}"{{Enter}}{{wait}}{{wait}}{{wait}}{{wait}}{{Down}}{{wait}}{{Enter}}'
PRINT_KEYS = ('"{query}"{{Enter}}{{wait}}{{wait}}{{wait}}{{wait}}{{Enter}}{{wait}}{{Down}}'
              '{{wait}}{{Enter}}')

Row = collections.namedtuple("Row", "label file query prints peer_prints target")


def rows_for(tenth_query):
    # target: the ratio to the peer the row must meet, None for rows kept for
    # their memory and their NUL comparison.
    return [
        Row(f"no match (`{NO_MATCH_QUERY}`)", "text", NO_MATCH_QUERY, False, False, 0.65),
        Row("a line that occurs once", "text", ONCE_QUERY, False, False, 0.65),
        Row("`JERSEY CITY` (~0.2 %)", "text", "JERSEY CITY", False, False, 1.0),
        Row(f"`{tenth_query}` (~10 %)", "text", tenth_query, False, True, 1.0),
        Row(f"`{tenth_query}` (~10 %), listed and printed", "text", tenth_query, True, True,
            None),
        Row("`-` (every line)", "text", "-", False, True, 1.0),
        Row("`-` (every line), listed and printed", "text", "-", True, True, None),
        Row("512 MiB as one line (LF only), once", "one-line", ONCE_QUERY, False, False, None),
        Row("1 MiB lines, 256 MiB, every line printed", "long-lines", "JERSEY CITY", True, True,
            None),
        Row(f"text, 256 MiB, no match", "text-256", NO_MATCH_QUERY, False, False, None),
        Row("NUL-padded records, 256 MiB, no match", "nul-padded", NO_MATCH_QUERY, False, False,
            None),
        Row("a NUL after every byte, 256 MiB, no match", "nul-between", NO_MATCH_QUERY, False,
            False, None),
        Row("all NUL, 256 MiB", "all-nul", NO_MATCH_QUERY, False, False, None),
    ]


def records_of(sample):
    """The sample's records without their line ends."""
    data = sample.read_bytes().replace(b"\r\n", b"\n").replace(b"\r", b"\n")
    return [line for line in data.split(b"\n") if line]


def write_repeated(path, block, size, tail=b""):
    """Copies of `block` up to about `size` bytes (whole copies, at least one), then `tail`."""
    copies = max(1, size // len(block))
    with open(path, "wb") as out:
        for _ in range(copies):
            out.write(block)
        out.write(tail)
    return copies


def write_prefix(path, block, size):
    """Exactly `size` bytes of copies of `block`."""
    with open(path, "wb") as out:
        left = size
        while left > 0:
            piece = block[:left]
            out.write(piece)
            left -= len(piece)


def build_files(folder, sample, size_mib):
    records = records_of(sample)
    crlf = b"".join(r + b"\r\n" for r in records)
    once = ONCE_RECORD.encode("ascii") + b"\r\n"
    files = {}

    def make(name, writer):
        path = folder / name
        writer(path)
        files[name] = path

    make("text", lambda p: write_repeated(p, crlf, size_mib * MIB, once))
    make("text-256", lambda p: write_prefix(p, crlf, 256 * MIB))
    lf = b"".join(r + b"\n" for r in records)
    make("one-line", lambda p: write_repeated(p, lf, 512 * MIB, once.replace(b"\r\n", b"\n")))

    def long_lines(path):
        joined = b" ".join(records)
        while len(joined) < MIB:
            joined = joined + b" " + joined
        line = joined[:MIB - 2] + b"\r\n"
        write_repeated(path, line, 256 * MIB)

    make("long-lines", long_lines)
    padded = b"".join((r + b"\r\n").ljust(256, b"\0") for r in records)
    make("nul-padded", lambda p: write_prefix(p, padded, 256 * MIB))
    between = bytes(b for byte in crlf[:1 << 20] for b in (byte, 0))
    make("nul-between", lambda p: write_prefix(p, between, 256 * MIB))
    make("all-nul", lambda p: write_prefix(p, bytes(MIB), 256 * MIB))
    return files


def warm(path):
    with open(path, "rb") as f:
        while f.read(16 * MIB):
            pass


def run_measured(command, cwd, env, stdout_path=None):
    """Runs `command`; returns (seconds, peak resident MiB, exit status, standard output).

    The peak comes from /usr/bin/time: a process started from here directly would
    count this script's own memory in its peak, which Linux carries over exec.
    """
    with tempfile.TemporaryDirectory() as scratch:
        peak_file = pathlib.Path(scratch) / "peak"
        out_path = stdout_path or pathlib.Path(scratch) / "out"
        with open(out_path, "w+b") as output:
            start = time.perf_counter()
            finished = subprocess.run([TIME, "-q", "-f", "%M", "-o", str(peak_file)] + command,
                                      cwd=cwd, env=env, stdout=output, stderr=subprocess.PIPE)
            seconds = time.perf_counter() - start
            output.seek(0)
            printed = output.read(4096).decode(errors="replace")
        said = finished.stderr.decode(errors="replace").strip()
        if said:
            print(f"  ({pathlib.Path(command[0]).name} said: {said.splitlines()[-1]})")
        peak_mib = int(peak_file.read_text().split()[-1]) / 1024
        return seconds, peak_mib, finished.returncode, printed


def measure_row(row, data, folder, vexwin, portable, repeat):
    """The fastest of `repeat` paired runs of vexwin (and the portable vexwin, if
    any) and grep on the row's file."""
    workdir = folder / ("run-" + row.file)
    workdir.mkdir(exist_ok=True)
    link = workdir / "lum.dat"
    if link.exists() or link.is_symlink():
        link.unlink()
    link.symlink_to(data)
    printed = folder / "printed"
    grep_out = folder / "grep-out"
    keys = (PRINT_KEYS if row.prints else SEARCH_KEYS).format(query=row.query.replace("{", "{{"))
    venv = dict(os.environ, VEXA_VIDEO="headless", VEXA_SPEED="max", VEXA_KEYS=keys,
                VEXA_PRINTER=str(printed))
    venv.pop("VEXA_SNAPSHOTS", None)
    genv = dict(os.environ, LC_ALL="C")
    grep = ["grep", "-a", "-F"] + ([] if row.peer_prints else ["-c"]) + ["--", row.query,
                                                                         "lum.dat"]
    best_v = best_p = best_g = None
    printed_bytes = grep_bytes = None
    programs = {"vexwin": vexwin, "portable": portable}
    for attempt in range(repeat):
        for which in ("vexwin", "portable", "grep"):
            if which in programs and programs[which] is None:
                continue
            if which in programs:
                if printed.exists():
                    printed.unlink()
                run = run_measured([str(programs[which]), "/NOINTRO"], workdir, venv)
                if run[2] != 0:
                    name = "vexwin" if which == "vexwin" else "the portable vexwin"
                    print(f"  {name} exited with status {run[2]} on {row.label}")
                if which == "vexwin":
                    printed_bytes = printed.stat().st_size if printed.exists() else 0
                    best_v = run if best_v is None or run[0] < best_v[0] else best_v
                else:
                    best_p = run if best_p is None or run[0] < best_p[0] else best_p
                printed.unlink(missing_ok=True)
            else:
                run = run_measured(grep, workdir, genv, grep_out if row.peer_prints else None)
                grep_bytes = grep_out.stat().st_size if grep_out.exists() else None
                grep_out.unlink(missing_ok=True)
                best_g = run if best_g is None or run[0] < best_g[0] else best_g
        if max(best_v[0], best_p[0] if best_p else 0) > SLOW_RUN_SECONDS:
            break
    count = None if row.peer_prints else best_g[3].strip()
    agrees = None
    if row.prints and row.file == "text":
        # Every record of the sample is under 80 characters and holds its query past
        # its first character, so the printer gets what grep prints, byte for byte.
        agrees = printed_bytes == grep_bytes
    return best_v, best_p, best_g, count, agrees


def ratio_text(ratio):
    return f"{ratio:.2f} ×"


def tenth_query_for(sample):
    """The ", XX" place suffix of the sample that the nearest to 10 % of its records end with."""
    records = records_of(sample)
    counts = collections.Counter(r[-4:].decode(errors="replace") for r in records
                                 if len(r) > 4 and r[-4:-2] == b", ")
    if not counts:
        return ", CA"
    return min(counts, key=lambda suffix: abs(counts[suffix] / len(records) - 0.10))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=pathlib.Path, default=TOP / "build" / "release",
                        help="the build folder holding finder/vexwin")
    parser.add_argument("--vexwin", type=pathlib.Path, help="the vexwin to time")
    parser.add_argument("--data", type=pathlib.Path, default=TOP / "data" / "lum.dat",
                        help="the records the data files are made of")
    parser.add_argument("--size-mib", type=int, default=1024, help="size of the main data file")
    parser.add_argument("--tenth-query", help="the ~10 %% query (default: chosen from the data)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--rows", help="only the rows whose label holds one of these words "
                                       "(comma-separated), to time a few")
    parser.add_argument("--markdown", action="store_true", help="also print a Markdown table")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--portable", type=pathlib.Path, nargs="?",
                        const=TOP / "build" / "portable-scan" / "finder" / "vexwin",
                        help="also time a vexwin whose block scans take the portable path "
                             "(default: the portable-scan preset's)")
    arguments = parser.parse_args()
    vexwin = (arguments.vexwin or arguments.build / "finder" / "vexwin").resolve()
    if not vexwin.exists():
        sys.exit(f"run.py: no {vexwin}: build the vexwin target")
    portable = arguments.portable.resolve() if arguments.portable else None
    if portable is not None and not portable.exists():
        sys.exit(f"run.py: no {portable}: cmake --preset portable-scan && "
                 "cmake --build --preset portable-scan --target vexwin")
    if not os.access(TIME, os.X_OK):
        sys.exit(f"run.py: needs {TIME} (Debian package time) to measure peak memory")
    tenth = arguments.tenth_query or tenth_query_for(arguments.data)
    rows = rows_for(tenth)
    if arguments.rows:
        words = [w.strip() for w in arguments.rows.split(",")]
        rows = [r for r in rows if any(w in r.label for w in words)]

    folder = pathlib.Path(tempfile.mkdtemp(prefix="vexa-search-bench-"))
    try:
        print(f"building the data files from {arguments.data} ...", flush=True)
        files = build_files(folder, arguments.data, arguments.size_mib)
        for name, path in files.items():
            print(f"  {name:12} {path.stat().st_size / MIB:8.0f} MiB")
        results = []
        for row in rows:
            data = files[row.file]
            warm(data)
            print(f"{row.label} ...", flush=True)
            results.append((row, measure_row(row, data, folder, vexwin, portable,
                                             arguments.repeat)))

        missed = []
        header = (f"{'row':46} {'vexwin s':>9} {'peer':>12} {'peer s':>8} {'ratio':>8} "
                  f"{'target':>7} {'vexwin MiB':>10} {'peer MiB':>9}")
        if portable is not None:
            header += f" {'portable s':>10} {'/ peer':>7} {'/ vexwin':>8}"
        print()
        print(f"vexwin: {vexwin}")
        if portable is not None:
            print(f"portable: {portable}")
        print(header)
        times = {}
        for row, (v, p, g, count, agrees) in results:
            ratio = v[0] / g[0]
            peer = "grep -F" if row.peer_prints else "grep -F -c"
            target = "" if row.target is None else f"{row.target:.2f}"
            note = ""
            if count is not None:
                note += f" {count} lines"
            if agrees is not None:
                note += " printed as grep" if agrees else " PRINTED NOT AS GREP"
                if not agrees:
                    missed.append(f"{row.label}: printed bytes differ from grep's")
            also = ""
            if p is not None:
                also = f" {p[0]:10.3f} {p[0] / g[0]:7.2f} {p[0] / v[0]:8.2f}"
                if row.target is not None and p[0] / g[0] > PORTABLE_PEER_TARGET:
                    missed.append(f"{row.label}: portable {p[0] / g[0]:.2f} x its peer, "
                                  f"target {PORTABLE_PEER_TARGET}")
                if p[0] / v[0] > PORTABLE_TARGET:
                    missed.append(f"{row.label}: portable {p[0] / v[0]:.2f} x vexwin, "
                                  f"target {PORTABLE_TARGET}")
                if p[1] >= MEMORY_TARGET_MIB:
                    missed.append(f"{row.label}: portable peak {p[1]:.1f} MiB")
            print(f"{row.label:46} {v[0]:9.3f} {peer:>12} {g[0]:8.3f} {ratio:8.2f} {target:>7} "
                  f"{v[1]:10.1f} {g[1]:9.1f}{also}{note}")
            times[row.file] = v[0]
            if row.target is not None and ratio > row.target:
                missed.append(f"{row.label}: {ratio:.2f} x its peer, target {row.target}")
            if v[1] >= MEMORY_TARGET_MIB:
                missed.append(f"{row.label}: peak {v[1]:.1f} MiB")
            if v[2] != 0:
                missed.append(f"{row.label}: vexwin exit status {v[2]}")
        for nul in ("nul-padded", "nul-between"):
            if nul in times and "text-256" in times:
                factor = times[nul] / times["text-256"]
                print(f"{nul} / text-256: {factor:.2f} x (target {NUL_TARGET:.1f} x)")
                if factor > NUL_TARGET:
                    missed.append(f"{nul}: {factor:.2f} x the time of text")

        if arguments.markdown:
            print()
            extra = (" portable | portable / peer | portable / vexwin |" if portable is not None
                     else "")
            print("| row | vexwin | peer | peer time | vexwin / peer | target | vexwin peak |"
                  + extra)
            print("|---|---|---|---|---|---|---|" + "---|" * extra.count("|"))
            for row, (v, p, g, _, _) in results:
                peer = "`grep -F` to a file" if row.peer_prints else "`grep -F -c`"
                target = "" if row.target is None else f"≤ {row.target:.2f} ×"
                also = ""
                if p is not None:
                    also = (f" {p[0]:.2f} s | {ratio_text(p[0] / g[0])} | "
                            f"{ratio_text(p[0] / v[0])} |")
                print(f"| {row.label} | {v[0]:.2f} s | {peer} | {g[0]:.2f} s | "
                      f"{ratio_text(v[0] / g[0])} | {target} | {v[1]:.1f} MiB |{also}")
        print()
        if missed:
            print("targets MISSED:")
            for line in missed:
                print(f"  {line}")
            return 1
        print("targets met")
        return 0
    finally:
        if arguments.keep:
            print(f"kept {folder}")
        else:
            shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
