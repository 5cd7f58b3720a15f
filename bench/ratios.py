#!/usr/bin/python3
"""talvor-cli against the plain tool that moves the same bytes, measured
side by side in one run: each case runs talvor and its baseline in turn
(A B A B ...), after one warm-up each, and prints the median of the ratios
pair by pair, for processor time (user + system, from the kernel's own
accounting of each finished process) and for wall time, with talvor's peak
memory. On a shared machine the processor-time ratio is the steady figure:
wall time there also counts the time spent waiting for a core.

    /usr/bin/python3 bench/ratios.py [--repeat N] [--build DIR] [CASE...]

Cases (each with its aim):
  start        convert of a 2,000-point RAW to RAW       against cp of it
  raw          convert of a 1,000,000-point RAW to RAW   against cp of it
  text         every text export of that file            against cp of its own output
  cif, ras     1,000,000-point powder CIF and RAS to RAW against cp of the source
  brml         1,000,000-point BRML to RAW               against unzip -p of its data member
  xrdml        1,000,000-point XRDML to RAW              against cp of the source (aim: its peak memory)
  ranges       --all-ranges of 100 x 10,000 points into 100 XY files
                                                         against cp -r of a folder of those outputs
  xrdml-ranges the same from a 100-scan XRDML            against cp -r of a folder of those outputs
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT_FORMATS = ["xy", "xye", "fxye", "csv", "gsas", "uxd", "dbw", "dbws", "plotso"]


def run_once(command, shell=False):
    """Wall seconds, processor seconds and peak KB of one finished run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, shell=shell, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise RuntimeError("failed (%d): %s" % (child.returncode, command))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def peak_mb(command, before=None):
    """Peak resident size of one run, from GNU time (a small process to
    start it from: a child of this interpreter would count its size too)."""
    if before:
        before()
    if isinstance(command, str) or not os.path.exists("/usr/bin/time"):
        return float("nan")
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    return int(done.stderr.strip().splitlines()[-1]) / 1024


def paired(a, b, repeat, before=None):
    """Median ratios A/B (processor, wall) over `repeat` pairs, and A's peak MB."""
    cpu, wall = [], []
    for i in range(repeat + 1):
        if before:
            before()
        wa, ca, _ = run_once(a, shell=isinstance(a, str))
        if before:
            before()
        wb, cb, _ = run_once(b, shell=isinstance(b, str))
        if i == 0:
            continue  # warm-up
        cpu.append(ca / cb if cb > 0 else float("nan"))
        wall.append(wa / wb if wb > 0 else float("nan"))
    return statistics.median(cpu), statistics.median(wall), peak_mb(a, before)


def row(name, baseline, ratios, aim, peak_aim=None):
    cpu, wall, peak = ratios
    text = "%-28s %-14s %8.2f %8.2f %9.1f   %s" % (name, baseline, cpu, wall, peak, aim)
    if peak_aim:
        text += ", under %d MB" % peak_aim
    print(text, flush=True)


def ranges_ratios(cli, w, source, repeat):
    """--all-ranges of source into one XY file per range, against cp -r of
    a folder of the same outputs."""
    stem = source.replace(".", "_")
    outs, copy, new = w(stem + "_out"), w(stem + "_copy"), w(stem + "_new")
    os.mkdir(outs)
    subprocess.run([cli, "convert", w(source), "--all-ranges", "--format", "xy", "--out", outs],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def fresh():
        # Each run starts from an empty target, as the copy does.
        for folder in (new, copy):
            shutil.rmtree(folder, ignore_errors=True)
        os.mkdir(new)

    return paired([cli, "convert", w(source), "--all-ranges", "--format", "xy", "--out", new],
                  ["cp", "-r", outs, copy], repeat, before=fresh)


def make_inputs(build, work, cases):
    pattern = os.path.join(build, "bench", "make_pattern")
    subprocess.run([pattern, os.path.join(work, "p2k.raw"), "2000"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([pattern, os.path.join(work, "p1m.raw"), "1000000"], check=True, stdout=subprocess.DEVNULL)
    if "cif" in cases:
        subprocess.run([sys.executable, os.path.join(HERE, "make_refinement_text.py"), "cif",
                        os.path.join(work, "pattern.cif"), "1000000"], check=True)
    if "ras" in cases or "brml" in cases:
        subprocess.run([sys.executable, os.path.join(HERE, "make_rigaku_bruker.py"), work, "1000000"], check=True)
    if "xrdml" in cases:
        # Written by the talvor-cli measured: its own XRDML export of the pattern.
        subprocess.run([os.path.join(build, "talvor-cli"), "convert", os.path.join(work, "p1m.raw"), "--format",
                        "xrdml", "-o", os.path.join(work, "pattern.xrdml")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if "ranges" in cases or "xrdml-ranges" in cases:
        # 100 ranges of 10,000 points: range 1 of a made pattern, repeated.
        one = os.path.join(work, "one.raw")
        subprocess.run([pattern, one, "10000"], check=True, stdout=subprocess.DEVNULL)
        data = open(one, "rb").read()
        head, scan = bytearray(data[:712]), data[712:]
        struct.pack_into("<i", head, 12, 100)
        with open(os.path.join(work, "ranges.raw"), "wb") as f:
            f.write(bytes(head) + scan * 100)
    if "xrdml-ranges" in cases:
        # The same 100 ranges as scans of one XRDML document, by talvor-cli's own export.
        subprocess.run([os.path.join(build, "talvor-cli"), "convert", os.path.join(work, "ranges.raw"), "--all-ranges",
                        "--format", "xrdml", "-o", os.path.join(work, "ranges.xrdml")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=int(os.environ.get("REPEAT", "7")))
    parser.add_argument("--build", default=os.environ.get("TALVOR_BUILD_DIR", os.path.join(HERE, "..", "build")))
    parser.add_argument("cases", nargs="*",
                        default=["start", "raw", "text", "cif", "ras", "brml", "xrdml", "ranges", "xrdml-ranges"])
    args = parser.parse_args()
    cli = os.path.join(args.build, "talvor-cli")
    work = tempfile.mkdtemp(prefix="talvor-ratios.")
    try:
        make_inputs(args.build, work, args.cases)
        w = lambda name: os.path.join(work, name)
        print("%-28s %-14s %8s %8s %9s   %s" % ("talvor-cli", "against", "x cpu", "x wall", "peak MB", "aim"))
        if "start" in args.cases:
            row("2,000-point RAW -> RAW", "cp", paired([cli, "convert", w("p2k.raw"), "-o", w("o.RAW")],
                                                       ["cp", w("p2k.raw"), w("c.raw")], args.repeat * 4), "1.25x")
        if "raw" in args.cases:
            row("1M-point RAW -> RAW", "cp", paired([cli, "convert", w("p1m.raw"), "-o", w("o.RAW")],
                                                    ["cp", w("p1m.raw"), w("c.raw")], args.repeat), "1.2x")
        if "text" in args.cases:
            for name in TEXT_FORMATS:
                out = w("o." + name)
                subprocess.run([cli, "convert", w("p1m.raw"), "--format", name, "-o", out],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                row("1M-point RAW -> " + name, "cp of output",
                    paired([cli, "convert", w("p1m.raw"), "--format", name, "-o", w("n." + name)],
                           ["cp", out, w("c." + name)], args.repeat), "3x")
        for case, source in (("cif", "pattern.cif"), ("ras", "pattern.ras")):
            if case in args.cases:
                row("1M-point %s -> RAW" % case.upper(), "cp",
                    paired([cli, "convert", w(source), "-o", w("o.RAW")], ["cp", w(source), w("c")], args.repeat), "5x")
        if "brml" in args.cases and shutil.which("unzip"):
            unzip = "unzip -p '%s' Experiment0/RawData0.xml >/dev/null" % w("pattern.brml")
            row("1M-point BRML -> RAW", "unzip -p", paired([cli, "convert", w("pattern.brml"), "-o", w("o.RAW")],
                                                           unzip, args.repeat), "3x", 64)
        if "xrdml" in args.cases:
            row("1M-point XRDML -> RAW", "cp", paired([cli, "convert", w("pattern.xrdml"), "-o", w("o.RAW")],
                                                      ["cp", w("pattern.xrdml"), w("c")], args.repeat), "-", 64)
        for case, source, name in (("ranges", "ranges.raw", "100 ranges -> 100 XY files"),
                                   ("xrdml-ranges", "ranges.xrdml", "100-scan XRDML -> 100 XY files")):
            if case in args.cases:
                row(name, "cp -r", ranges_ratios(cli, w, source, args.repeat), "5x")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
