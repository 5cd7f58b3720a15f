#!/usr/bin/python3
"""talvor.read of a 1,000,000-point DIFFRACplus file against numpy.fromfile
of the same file's data block (the float32 counts after the 712-byte file
header and the 304-byte range header): best of REPEAT runs each, and the
ratio. talvor.read also decodes the headers and computes the float64
positions, which fromfile does not.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_read.py [POINTS]

The file is written by make_pattern (build/bench) when it is there, else by
talvor itself from a pattern made here.
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import talvor

DATA_OFFSET = 712 + 304


def write_pattern(path, points):
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.environ.get("TALVOR_BUILD_DIR", os.path.join(here, "..", "build"))
    maker = os.path.join(build, "bench", "make_pattern")
    if os.access(maker, os.X_OK):
        subprocess.run([maker, path, str(points)], check=True, stdout=subprocess.DEVNULL)
        return
    sys.path.insert(0, os.path.join(here, "..", "python", "tests"))
    from conftest import write_raw
    rng = np.random.default_rng(1)
    write_raw(path, rng.poisson(200, points).astype(np.float32).tolist())


def best_of(repeat, fn):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    points = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    repeat = int(os.environ.get("REPEAT", "15"))
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "pattern.raw")
        write_pattern(path, points)
        m = talvor.read(path)
        block = np.fromfile(path, dtype="<f4", count=points, offset=DATA_OFFSET)
        assert np.array_equal(m.y, block), "talvor.read and the data block differ"
        t_read = best_of(repeat, lambda: talvor.read(path))
        t_numpy = best_of(repeat, lambda: np.fromfile(path, dtype="<f4", count=points, offset=DATA_OFFSET))
    print(f"points            {points}")
    print(f"talvor.read       {t_read * 1e3:8.2f} ms")
    print(f"numpy.fromfile    {t_numpy * 1e3:8.2f} ms")
    print(f"ratio             {t_read / t_numpy:8.2f}  (goal: at most 1.5)")


if __name__ == "__main__":
    main()
