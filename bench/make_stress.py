#!/usr/bin/env python3
"""Writes DIFFRACplus files whose values stress the number formatting of the
text writers: fractions, halves and other ties, negative values, very large
and very small values, NaN and infinities, and frames with awkward starts and
steps. Used to check that two builds write the same bytes.

    make_stress.py TEMPLATE.raw OUTPUT-FOLDER [POINTS]

TEMPLATE is any one-range DIFFRACplus file (bench/make_pattern writes one);
its headers are kept and the frame, scan type and data are replaced.
"""
import math
import os
import random
import struct
import sys

FILE_HEADER = 712
RANGE = FILE_HEADER
STEP_COUNT = RANGE + 4
STARTS = RANGE + 8          # theta, two-theta, chi, phi, x, y, z: doubles
STEP_SIZE = RANGE + 176
SCAN_TYPE = RANGE + 196
DATA = FILE_HEADER + 304


def values_mixed(rng, n):
    out = []
    for i in range(n):
        kind = rng.randrange(14)
        if kind == 0:
            v = float(rng.randrange(0, 100000))
        elif kind == 1:
            v = rng.randrange(-2000, 2000) + 0.5
        elif kind == 2:
            v = rng.randrange(0, 4000) / 4.0
        elif kind == 3:
            v = rng.uniform(-1e3, 1e5)
        elif kind == 4:
            v = rng.uniform(0, 1) * 10 ** rng.randrange(-12, 4)
        elif kind == 5:
            v = rng.uniform(1, 10) * 10 ** rng.randrange(5, 38)
        elif kind == 6:
            v = -rng.uniform(1, 10) * 10 ** rng.randrange(-8, 12)
        elif kind == 7:
            v = rng.randrange(0, 1000000) / 1000.0 + 0.0005  # near three-decimal ties
        elif kind == 8:
            v = rng.randrange(0, 100000) / 100.0 + 0.05       # near one-decimal ties
        elif kind == 9:
            v = struct.unpack('<f', struct.pack('<I', rng.getrandbits(32)))[0]
        elif kind == 10:
            v = rng.choice([0.0, -0.0, math.inf, -math.inf, math.nan, 16777216.0, 16777217.0,
                            2147483647.0, 2147483648.0, -2147483649.0, 1e-45, 999999.5, 9999999.0,
                            0.5, 1.5, 2.5, -0.5, 0.05, 99.95, 0.0001, 0.00001, 1e6, 123456.5])
        elif kind == 11:
            v = float(rng.randrange(16777216, 4000000000))
        elif kind == 12:
            v = rng.randrange(0, 1000000) / 1e6
        else:
            v = round(rng.uniform(0, 1e4), rng.randrange(0, 7))
        out.append(v)
    return out


def values_bits(rng, n):
    return [struct.unpack('<f', struct.pack('<I', rng.getrandbits(32)))[0] for _ in range(n)]


# (name, scan type, start, step, value kind)
CASES = [
    ('coupled_002', 0, 10.0, 0.02, 'mixed'),
    ('theta_00125', 3, 5.0, 0.0125, 'mixed'),
    ('chi_0001', 4, -3.3, 0.001, 'mixed'),
    ('phi_03', 5, 1234.5678, 0.3, 'mixed'),
    ('x_1e7', 6, 0.1, 1e-7, 'mixed'),
    ('aux_neg', 11, 100.0, -0.05, 'mixed'),
    ('big_start', 2, 1e6 + 0.123456789, 0.1, 'mixed'),
    ('tiny_step', 0, 0.000123, 1e-9, 'mixed'),
    ('odd_step', 2, 7.77, 0.0123456789, 'mixed'),
    ('bits', 0, 10.0, 0.02, 'bits'),
]


def main():
    template, folder = sys.argv[1], sys.argv[2]
    points = int(sys.argv[3]) if len(sys.argv) > 3 else 50000
    with open(template, 'rb') as f:
        head = bytearray(f.read(DATA))
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20240314)
    for name, scan, start, step, kind in CASES:
        h = bytearray(head)
        struct.pack_into('<i', h, STEP_COUNT, points)
        for k in range(7):
            struct.pack_into('<d', h, STARTS + 8 * k, start + k)
        struct.pack_into('<d', h, STEP_SIZE, step)
        struct.pack_into('<i', h, SCAN_TYPE, scan)
        vals = values_mixed(rng, points) if kind == 'mixed' else values_bits(rng, points)
        data = b''.join(struct.pack('<f', v) if math.isnan(v) or abs(v) < 3.5e38 else
                        struct.pack('<f', math.copysign(math.inf, v)) for v in vals)
        with open(os.path.join(folder, name + '.raw'), 'wb') as f:
            f.write(h)
            f.write(data)


main()
