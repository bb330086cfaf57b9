#!/usr/bin/env python3
"""Times the finder's search of big data files against grep and ripgrep, row by row, in one run.

Builds, in a temporary folder that is removed at the end, the data files of the
table from copies of data/lum.dat (or of the file given with --data):

  text          about 1 GiB of the records, CR LF, with one extra record at its
                end that holds the one-match query
  text-256      the first 256 MiB of those records
  one-line      512 MiB of the records with LF-only line ends, which the finder
                reads as one single line, the one-match record at its end; read
                as a file, and through a FIFO (a pipe, which cannot be read twice)
  long-lines    256 MiB of lines of 1 MiB each (records joined by blanks), CR LF
  nul-padded    256 MiB of the records, each padded with NUL bytes to 256 bytes
                (mostly NUL), as fixed-width record files are
  nul-between   256 MiB of the records with a NUL after every byte
  all-nul       256 MiB of NUL bytes

and then, for each row, runs vexwin (headless, VEXA_SPEED=max, /NOINTRO, to the
closing screen: the search with its listing, and for the rows that say so the
P-Print pass to a file) and its peers, GNU grep and ripgrep (LC_ALL=C, -a -F;
counting, or printing the matching lines to a file, never to /dev/null, where
grep stops at the first match), in turn, --repeat times; the fastest run of each
counts, with its CPU time (user + system) and peak memory (maximum resident set
size; ripgrep's counts the file it maps, vexwin's the pages of the file it maps
that it has not let go of yet). The file is read once beforehand so that every
run finds it in the page cache; with --cache read it is first written out,
dropped from the page cache and read back in order, so that it is cached as a
file read from the disk is (in large folios, which a mapping of it gets in big
pieces a page fault) rather than as it was written (a few pages a folio).

Targets, on the 1 GiB text (the other shapes are shown beside them):
  - every row at or below 1.0 x the faster peer in wall time, the no-match and
    one-match rows at or below 0.6 x;
  - every row's CPU time at or below 1.5 x the faster peer's;
  - under --limits N (the table again with every process held to the first N
    processors this one may use, taskset -c): every row at or below 1.0 x the
    faster peer under the same limit;
  - with --portable (a vexwin whose block scans are held to the portable path,
    no vector instructions: the portable-scan preset, cmake --preset
    portable-scan && cmake --build --preset portable-scan --target vexwin, or
    given as --portable VEXWIN): every row at or below 1.5 x the faster peer, and
    on every file at or below 2 x the time of the vexwin with the vector paths;
and on every file and shape vexwin's peak memory under 16 MiB, the NUL-heavy
files within 2 x the time of text of the same size.

--before VEXWIN also times another vexwin (a build of the code before a change)
in the same rounds, to show the change as a ratio in the same run; its figures
are shown, not judged.

--qemu CPU runs every program, peers too, under qemu-x86_64 -cpu CPU (Nehalem:
a processor without AVX2), to show what another processor gets; its figures are
shown, not held to the targets. Exit status 1 when a target is missed.
--markdown prints the tables for the README as well. Python 3 standard library
only, /usr/bin/time (Debian package time) for the CPU time and peak memory, and
taskset (util-linux) for the limits.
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
CPU_TARGET = 1.5  # x the faster peer's CPU time, the rows with a target
LIMITED_TARGET = 1.0  # x the faster peer under the same limit, the rows with a target
PORTABLE_PEER_TARGET = 1.5  # x the faster peer, the rows with a target
PORTABLE_TARGET = 2.0  # x the vexwin with the vector paths, every row
NUL_TARGET = 2.0  # x the same size of text
SLOW_RUN_SECONDS = 30  # a run this slow is not repeated
PEERS = ("grep", "rg")

# The finder's key scripts: the query typed ahead (in quotes, so that a comma is
# part of it), the loading pause, the prompt, the search-complete pause; then
# Enter on P-Print where the row prints, and Down to Q-Quit and Enter.
SEARCH_KEYS = '"{query}"{{Enter}}{{wait}}{{wait}}{{wait}}{{wait}}{{Down}}{{wait}}{{Enter}}'
PRINT_KEYS = ('"{query}"{{Enter}}{{wait}}{{wait}}{{wait}}{{wait}}{{Enter}}{{wait}}{{Down}}'
              '{{wait}}{{Enter}}')

# file: the data file; fifo: read through a FIFO a writer fills for each run;
# target: the ratio to the faster peer the row must meet, None for rows kept for
# their memory and their NUL comparison.
Row = collections.namedtuple("Row", "label file query prints peer_prints target fifo")

# What one run gave: wall seconds, CPU seconds, peak resident MiB, exit status,
# the start of its standard output.
Run = collections.namedtuple("Run", "seconds cpu peak status printed")


def rows_for(tenth_query):
    return [
        Row(f"no match (`{NO_MATCH_QUERY}`)", "text", NO_MATCH_QUERY, False, False, 0.6, False),
        Row("a line that occurs once", "text", ONCE_QUERY, False, False, 0.6, False),
        Row("`JERSEY CITY` (~0.2 %)", "text", "JERSEY CITY", False, False, 1.0, False),
        Row(f"`{tenth_query}` (~10 %)", "text", tenth_query, False, True, 1.0, False),
        Row(f"`{tenth_query}` (~10 %), listed and printed", "text", tenth_query, True, True,
            1.0, False),
        Row("`-` (every line)", "text", "-", False, True, 1.0, False),
        Row("`-` (every line), listed and printed", "text", "-", True, True, 1.0, False),
        Row("512 MiB as one line (LF only), once", "one-line", ONCE_QUERY, False, False, None,
            False),
        Row("the same line through a pipe, once", "one-line", ONCE_QUERY, False, False, None,
            True),
        Row("the same line through a pipe, no match", "one-line", NO_MATCH_QUERY, False, False,
            None, True),
        Row("1 MiB lines, 256 MiB, every line printed", "long-lines", "JERSEY CITY", True, True,
            None, False),
        Row("text, 256 MiB, no match", "text-256", NO_MATCH_QUERY, False, False, None, False),
        Row("NUL-padded records, 256 MiB, no match", "nul-padded", NO_MATCH_QUERY, False, False,
            None, False),
        Row("a NUL after every byte, 256 MiB, no match", "nul-between", NO_MATCH_QUERY, False,
            False, None, False),
        Row("all NUL, 256 MiB", "all-nul", NO_MATCH_QUERY, False, False, None, False),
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


def build_files(folder, sample, size_mib, wanted):
    records = records_of(sample)
    crlf = b"".join(r + b"\r\n" for r in records)
    once = ONCE_RECORD.encode("ascii") + b"\r\n"
    files = {}

    def make(name, writer):
        if name not in wanted:
            return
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


def cache_as_read(path):
    """Writes the file out, drops it from the page cache and reads it back in
    order, so that it is cached as a file read from the disk is (the kernel's
    read-ahead makes large folios of it where it can), not as it was written."""
    descriptor = os.open(path, os.O_RDONLY)
    try:
        os.fsync(descriptor)
        os.posix_fadvise(descriptor, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(descriptor)
    warm(path)


def run_measured(name, command, cwd, env, stdout_path=None, feed=None):
    """Runs `command` (with a writer copying `feed` into cwd/lum.dat, a FIFO, when
    given) and returns its Run.

    CPU time and peak come from /usr/bin/time: a process started from here
    directly would count this script's own memory in its peak, which Linux
    carries over exec.
    """
    with tempfile.TemporaryDirectory() as scratch:
        said_file = pathlib.Path(scratch) / "said"
        out_path = stdout_path or pathlib.Path(scratch) / "out"
        writer = None
        with open(out_path, "w+b") as output:
            if feed is not None:
                writer = subprocess.Popen(["cp", str(feed), str(cwd / "lum.dat")])
            start = time.perf_counter()
            finished = subprocess.run([TIME, "-q", "-f", "%U %S %M", "-o", str(said_file)]
                                      + command, cwd=cwd, env=env, stdout=output,
                                      stderr=subprocess.PIPE)
            seconds = time.perf_counter() - start
            if writer is not None:
                writer.kill()
                writer.wait()
            output.seek(0)
            printed = output.read(4096).decode(errors="replace")
        said = finished.stderr.decode(errors="replace").strip()
        if said:
            print(f"  ({name} said: {said.splitlines()[-1]})")
        user, system, peak_kib = said_file.read_text().split()[-3:]
        return Run(seconds, float(user) + float(system), int(peak_kib) / 1024,
                   finished.returncode, printed)


def peer_command(peer, row):
    counts = [] if row.peer_prints else ["-c"]
    # The program's whole path: an emulator given only its name does not look it up.
    return [shutil.which(peer), "-a", "-F"] + counts + ["--", row.query, "lum.dat"]


def measure_row(row, data, folder, programs, prefix, repeat):
    """The fastest of `repeat` runs in turn of each program (vexwin, the portable
    vexwin, the peers) on the row's file: a Run by name, the grep's count, and
    whether vexwin printed what grep printed (None where that is not compared)."""
    workdir = folder / ("run-" + row.file + ("-fifo" if row.fifo else ""))
    workdir.mkdir(exist_ok=True)
    link = workdir / "lum.dat"
    if link.exists() or link.is_symlink():
        link.unlink()
    if row.fifo:
        os.mkfifo(link)
    else:
        link.symlink_to(data)
    feed = data if row.fifo else None
    printed = folder / "printed"
    peer_out = folder / "peer-out"
    keys = (PRINT_KEYS if row.prints else SEARCH_KEYS).format(query=row.query.replace("{", "{{"))
    venv = dict(os.environ, VEXA_VIDEO="headless", VEXA_SPEED="max", VEXA_KEYS=keys,
                VEXA_PRINTER=str(printed))
    venv.pop("VEXA_SNAPSHOTS", None)
    penv = dict(os.environ, LC_ALL="C")
    best = {}
    printed_bytes = grep_bytes = None
    for _ in range(repeat):
        for name, vexwin in programs.items():
            if name in PEERS:
                run = run_measured(name, prefix + peer_command(name, row), workdir, penv,
                                   peer_out if row.peer_prints else None, feed)
                if name == "grep":
                    grep_bytes = peer_out.stat().st_size if peer_out.exists() else None
                peer_out.unlink(missing_ok=True)
            else:
                printed.unlink(missing_ok=True)
                run = run_measured(name, prefix + [str(vexwin), "/NOINTRO"], workdir, venv, None,
                                   feed)
                if run.status != 0:
                    print(f"  {name} exited with status {run.status} on {row.label}")
                if name == "vexwin":
                    printed_bytes = printed.stat().st_size if printed.exists() else 0
                printed.unlink(missing_ok=True)
            if name not in best or run.seconds < best[name].seconds:
                best[name] = run
        if max(run.seconds for run in best.values()) > SLOW_RUN_SECONDS:
            break
    count = None if row.peer_prints else best["grep"].printed.strip()
    agrees = None
    if row.prints and row.file == "text":
        # Every record of the sample is under 80 characters and holds its query past
        # its first character, so the printer gets what grep prints, byte for byte.
        agrees = printed_bytes == grep_bytes
    return best, count, agrees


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


def faster_peer(best):
    return min(PEERS, key=lambda peer: best[peer].seconds)


def judge(label, results, portable, limited, emulated, missed, before=False):
    """Prints one table (one limit of the processors) and adds the targets it misses."""
    print()
    print(label)
    header = (f"{'row':46} {'vexwin s':>8} {'cpu s':>6} {'grep s':>7} {'rg s':>7} "
              f"{'/ grep':>7} {'/ rg':>6} {'target':>6} {'cpu /':>6} {'MiB':>5}")
    if portable:
        header += f" {'port. s':>7} {'/ peer':>7} {'/ vexwin':>8}"
    if before:
        header += f" {'before s':>8} {'cpu s':>6} {'now /':>6}"
    print(header)
    times = {}
    for row, (best, count, agrees) in results:
        v = best["vexwin"]
        peer = best[faster_peer(best)]
        ratio = v.seconds / peer.seconds
        cpu_ratio = v.cpu / peer.cpu if peer.cpu > 0 else float("inf")
        target = row.target if not limited or row.target is None else LIMITED_TARGET
        note = ""
        if count is not None:
            note += f" {count} lines"
        if agrees is not None:
            note += " printed as grep" if agrees else " PRINTED NOT AS GREP"
            if not agrees:
                missed.append(f"{label}: {row.label}: printed bytes differ from grep's")
        also = ""
        if portable:
            p = best["portable"]
            also = f" {p.seconds:7.3f} {p.seconds / peer.seconds:7.2f} {p.seconds / v.seconds:8.2f}"
            if not emulated:
                if row.target is not None and p.seconds / peer.seconds > PORTABLE_PEER_TARGET:
                    missed.append(f"{label}: {row.label}: portable {p.seconds / peer.seconds:.2f}"
                                  f" x the faster peer, target {PORTABLE_PEER_TARGET}")
                if p.seconds / v.seconds > PORTABLE_TARGET:
                    missed.append(f"{label}: {row.label}: portable {p.seconds / v.seconds:.2f} x"
                                  f" vexwin, target {PORTABLE_TARGET}")
            if p.peak >= MEMORY_TARGET_MIB and not emulated:
                missed.append(f"{label}: {row.label}: portable peak {p.peak:.1f} MiB")
        if before:
            b = best["before"]
            also += f" {b.seconds:8.3f} {b.cpu:6.2f} {v.seconds / b.seconds:6.2f}"
        shown_target = "" if target is None else f"{target:.2f}"
        print(f"{row.label:46} {v.seconds:8.3f} {v.cpu:6.2f} {best['grep'].seconds:7.3f} "
              f"{best['rg'].seconds:7.3f} {v.seconds / best['grep'].seconds:7.2f} "
              f"{v.seconds / best['rg'].seconds:6.2f} {shown_target:>6} {cpu_ratio:6.2f} "
              f"{v.peak:5.1f}{also}{note}")
        times[row.file] = v.seconds
        if emulated:
            continue
        if target is not None and ratio > target:
            missed.append(f"{label}: {row.label}: {ratio:.2f} x the faster peer, target {target}")
        if target is not None and not limited and cpu_ratio > CPU_TARGET:
            missed.append(f"{label}: {row.label}: CPU time {cpu_ratio:.2f} x the faster peer's, "
                          f"target {CPU_TARGET}")
        if v.peak >= MEMORY_TARGET_MIB:
            missed.append(f"{label}: {row.label}: peak {v.peak:.1f} MiB")
        if v.status != 0:
            missed.append(f"{label}: {row.label}: vexwin exit status {v.status}")
    for nul in ("nul-padded", "nul-between"):
        if nul in times and "text-256" in times and not emulated:
            factor = times[nul] / times["text-256"]
            print(f"{nul} / text-256: {factor:.2f} x (target {NUL_TARGET:.1f} x)")
            if factor > NUL_TARGET:
                missed.append(f"{label}: {nul}: {factor:.2f} x the time of text")


def markdown(label, results, portable, limited, before=False):
    print()
    print(f"**{label}**")
    print()
    extra = " portable | / faster peer | / vexwin |" if portable else ""
    extra += " before | CPU before | now / before |" if before else ""
    print("| row | vexwin | CPU | grep | rg | / grep | / rg | target | CPU / peer's | peak |"
          + extra)
    print("|---|---|---|---|---|---|---|---|---|---|" + "---|" * extra.count("|"))
    for row, (best, _, _) in results:
        v = best["vexwin"]
        peer = best[faster_peer(best)]
        shown = row.target if not limited or row.target is None else LIMITED_TARGET
        target = "" if shown is None else f"≤ {shown:.2f} ×"
        also = ""
        if portable:
            p = best["portable"]
            also = (f" {p.seconds:.3f} s | {ratio_text(p.seconds / peer.seconds)} | "
                    f"{ratio_text(p.seconds / v.seconds)} |")
        if before:
            b = best["before"]
            also += f" {b.seconds:.3f} s | {b.cpu:.2f} s | {ratio_text(v.seconds / b.seconds)} |"
        print(f"| {row.label} | {v.seconds:.3f} s | {v.cpu:.2f} s | {best['grep'].seconds:.3f} s |"
              f" {best['rg'].seconds:.3f} s | {ratio_text(v.seconds / best['grep'].seconds)} | "
              f"{ratio_text(v.seconds / best['rg'].seconds)} | {target} | "
              f"{ratio_text(v.cpu / peer.cpu if peer.cpu > 0 else float('inf'))} | "
              f"{v.peak:.1f} MiB |{also}")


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
    parser.add_argument("--limits", default="all",
                        help="the processor limits to time the table under, comma-separated: "
                             "all, or a number of processors (default: all)")
    parser.add_argument("--before", type=pathlib.Path, metavar="VEXWIN",
                        help="also time this vexwin (a build from before a change), shown "
                             "beside, not judged")
    parser.add_argument("--qemu", metavar="CPU",
                        help="run every program under qemu-x86_64 -cpu CPU (shown, not judged)")
    parser.add_argument("--cache", choices=("written", "read"), default="written",
                        help="how the data files are cached: as they were written (each "
                             "page as the writes made it), or as read from the disk (written "
                             "out, dropped and read back in order: large folios where the "
                             "kernel makes them), which changes what reading through a mapping "
                             "costs (default: written)")
    parser.add_argument("--markdown", action="store_true", help="also print Markdown tables")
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
        sys.exit(f"run.py: needs {TIME} (Debian package time) to measure CPU time and memory")
    for tool in PEERS + (("qemu-x86_64",) if arguments.qemu else ()):
        if shutil.which(tool) is None:
            sys.exit(f"run.py: needs {tool} (Debian packages grep, ripgrep, qemu-user)")
    tenth = arguments.tenth_query or tenth_query_for(arguments.data)
    rows = rows_for(tenth)
    if arguments.rows:
        words = [w.strip() for w in arguments.rows.split(",")]
        rows = [r for r in rows if any(w in r.label for w in words)]
    allowed = sorted(os.sched_getaffinity(0))
    limits = []
    for limit in arguments.limits.split(","):
        limit = limit.strip()
        if limit == "all":
            limits.append((f"all {len(allowed)} processors", []))
        else:
            count = int(limit)
            if not 0 < count <= len(allowed):
                sys.exit(f"run.py: {count} processors asked for, {len(allowed)} allowed")
            cpus = ",".join(str(cpu) for cpu in allowed[:count])
            limits.append((f"held to {count} processor{'s' if count > 1 else ''} "
                           f"(taskset -c {cpus})", ["taskset", "-c", cpus]))
    emulator = ["qemu-x86_64", "-cpu", arguments.qemu] if arguments.qemu else []
    programs = {"vexwin": vexwin}
    if portable is not None:
        programs["portable"] = portable
    before = arguments.before.resolve() if arguments.before else None
    if before is not None:
        if not before.exists():
            sys.exit(f"run.py: no {before}")
        programs["before"] = before
    programs.update({peer: None for peer in PEERS})

    folder = pathlib.Path(tempfile.mkdtemp(prefix="vexa-search-bench-"))
    try:
        print(f"building the data files from {arguments.data} ...", flush=True)
        files = build_files(folder, arguments.data, arguments.size_mib, {r.file for r in rows})
        for name, path in files.items():
            if arguments.cache == "read":
                cache_as_read(path)
            print(f"  {name:12} {path.stat().st_size / MIB:8.0f} MiB")
        print(f"page cache: as the files were {arguments.cache}")
        with open("/proc/loadavg") as load:
            print(f"load average before: {' '.join(load.read().split()[:3])}")
        tables = []
        for label, prefix in limits:
            if emulator:
                label += f", under qemu-x86_64 -cpu {arguments.qemu}"
            results = []
            for row in rows:
                data = files[row.file]
                warm(data)
                print(f"{label}: {row.label} ...", flush=True)
                results.append((row, measure_row(row, data, folder, programs, prefix + emulator,
                                                 arguments.repeat)))
            tables.append((label, bool(prefix), results))
        with open("/proc/loadavg") as load:
            print(f"load average after: {' '.join(load.read().split()[:3])}")

        missed = []
        print()
        print(f"vexwin: {vexwin}")
        if portable is not None:
            print(f"portable: {portable}")
        if before is not None:
            print(f"before: {before}")
        for label, limited, results in tables:
            judge(label, results, portable is not None, limited, bool(emulator), missed,
                  before is not None)
        if arguments.markdown:
            for label, limited, results in tables:
                markdown(label, results, portable is not None, limited, before is not None)
        print()
        if missed:
            print("targets MISSED:")
            for line in missed:
                print(f"  {line}")
            return 1
        print("targets met" if not emulator else "(figures under an emulator are not judged)")
        return 0
    finally:
        if arguments.keep:
            print(f"kept {folder}")
        else:
            shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
